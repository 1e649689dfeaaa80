// The embedded HTTP host: listening, connection counting for the console gauge, the per-request
// context (decoded path, parameters, session) and the reply writer every routed reply goes through.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "web/service_state.h"
#include "web/request_params.h"
#include "web/session_store.h"

namespace Poco::Net {
class HTTPServerRequest;
class HTTPServerResponse;
}  // namespace Poco::Net

namespace orvanta {

// Everything a handler needs about one request.
struct TRequestContext {
    Poco::Net::HTTPServerRequest& Request;
    Poco::Net::HTTPServerResponse& Response;
    std::string Path;  // percent-decoded document path as received, leading slash included
    TRequestParams Params;
    std::string SessionId;                           // empty without a live session
    std::optional<TSessionStore::TValues> Session;   // values of that session
    std::string SessionValue(const std::string& name) const;
};

// Open connections being served; StopService waits on it until the last one has ended.
class TConnectionCounter {
public:
    explicit TConnectionCounter(std::function<void(int)> onChange) : OnChange_(std::move(onChange)) {}
    void Opened();
    void Closed();
    int Count() const;
    // Waits until no connection is open or the limit passes; true when none is open.
    [[nodiscard]] bool WaitForNone(std::chrono::milliseconds limit);

private:
    mutable std::mutex Mutex_;
    std::condition_variable Changed_;
    int Count_ = 0;
    std::function<void(int)> OnChange_;
};

class THttpSeverBase {
public:
    inline static const char* const kRoutedServerName = "Brenwick Orvanta Server";
    static constexpr int kMaxConnections = 20;
    static constexpr int kListenQueue = 200;

    // trackConnections: publish the number of open connections to the program state (console gauge).
    THttpSeverBase(TServiceState& state, bool trackConnections);
    virtual ~THttpSeverBase();
    THttpSeverBase(const THttpSeverBase&) = delete;
    THttpSeverBase& operator=(const THttpSeverBase&) = delete;

    [[nodiscard]] bool IsActive() const;
    // Ignored while listening. An empty address listens on every local IPv4 address.
    void SetListenParams(const std::string& address, int port, long long sessionTimeoutMs);
    [[nodiscard]] bool StartService();
    [[nodiscard]] bool StopService();
    // Whether an IPv4 stream socket can be bound to the address (empty = all) and port.
    [[nodiscard]] static bool PortAvailable(const std::string& address, int port, TLogFile* log);
    // The port being listened on while active (useful after binding port 0), else the configured one.
    int Port() const;
    const std::string& Address() const { return Address_; }
    int OpenConnections() const { return Counter_->Count(); }

    TSessionStore& Sessions() { return Sessions_; }
    TServiceState& State() { return State_; }

    // Reply writer of every routed reply: content type, GB18030 body, navigation in page mode.
    void WriteResponse(const std::string& text, bool pageMode, TRequestContext& context);
    std::string FillNavigation(const std::string& text, const TRequestContext& context) const;
    [[nodiscard]] static bool IsOnline(const TRequestContext& context);

    // Called by the request handler on the connection's thread.
    void HandleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response);

protected:
    virtual void DoCommandGet(TRequestContext& context) = 0;
    virtual void DoException(const std::string& message) = 0;
    // Stops accepting, lets running requests finish, closes idle connections and waits for them.
    void StopListening();

    TServiceState& State_;

private:
    struct TListener;
    void Listen();

    std::string Address_;
    int Port_ = 80;
    TSessionStore Sessions_;
    std::shared_ptr<TConnectionCounter> Counter_;
    std::unique_ptr<TListener> Listener_;
    mutable std::mutex ServiceMutex_;
};

// The host of the class-scoring site: routes requests (router.cpp) and logs escaped errors.
class THttpServerClassMark : public THttpSeverBase {
public:
    THttpServerClassMark(TServiceState& state, bool trackConnections);
    ~THttpServerClassMark() override;
    [[nodiscard]] bool TrackConnections() const { return TrackConnections_; }

protected:
    void DoCommandGet(TRequestContext& context) override;
    void DoException(const std::string& message) override;

private:
    bool TrackConnections_;
};

}  // namespace orvanta
