// The embedded HTTP host: listening, connection counting for the console gauge, the per-request
// context (decoded path, parameters, session) and the reply writer every routed reply goes through.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/thread_annotations.h"

#include "web/account_limits.h"
#include "web/connection_counter.h"
#include "web/http_limits.h"
#include "web/service_state.h"
#include "web/request_params.h"
#include "web/session_store.h"

namespace Poco::Net {
class HTTPServerRequest;
class HTTPServerResponse;
}  // namespace Poco::Net

namespace orvanta {

// Everything a handler needs about one request.
// Thread-safety: belongs to the connection thread that serves the request.
struct TRequestContext {
    Poco::Net::HTTPServerRequest& Request;
    Poco::Net::HTTPServerResponse& Response;
    std::string Path;  // percent-decoded document path as received, leading slash included
    TRequestParams Params;
    std::string SessionId;                           // empty without a live session
    std::optional<TSessionStore::TValues> Session;   // values of that session
    std::string SessionValue(const std::string& name) const;
};

// Thread-safety: StartService, StopService, SetListenParams and SetLimits are called by one controlling
// thread (the host's or the console's) and ServiceMutex_ guards what they change (the listener, the
// address, the port and the limits), so IsActive, Port and Address may be asked from any thread. HandleRequest runs on
// the connection threads; what it touches is the thread-safe session store, the state's log and
// snapshots, the sign-in throttle and registration quota, and the main database through its
// connection lock.
class THttpSeverBase {
public:
    inline static const char* const kRoutedServerName = "Brenwick Orvanta Server";
    // Connections the system keeps for us until they are accepted.
    static constexpr int kListenQueue = 200;

    // trackConnections: publish the number of open connections to the program state (console gauge).
    THttpSeverBase(TServiceState& state, bool trackConnections);
    virtual ~THttpSeverBase();
    THttpSeverBase(const THttpSeverBase&) = delete;
    THttpSeverBase& operator=(const THttpSeverBase&) = delete;

    [[nodiscard]] bool IsActive() const EXCLUDES(ServiceMutex_);
    // Ignored while listening. An empty address listens on every local IPv4 address.
    void SetListenParams(const std::string& address, int port, long long sessionTimeoutMs) EXCLUDES(ServiceMutex_);
    // Deadlines and caps for clients (web/http_limits.h); they apply from the next start.
    void SetLimits(const THttpLimits& limits) EXCLUDES(ServiceMutex_);
    THttpLimits Limits() const EXCLUDES(ServiceMutex_);
    [[nodiscard]] bool StartService() EXCLUDES(ServiceMutex_);
    [[nodiscard]] bool StopService() EXCLUDES(ServiceMutex_);
    // Whether an IPv4 stream socket can be bound to the address (empty = all) and port.
    [[nodiscard]] static bool PortAvailable(const std::string& address, int port, TLogFile* log);
    // The port being listened on while active (useful after binding port 0), else the configured one.
    int Port() const EXCLUDES(ServiceMutex_);
    std::string Address() const EXCLUDES(ServiceMutex_);
    int OpenConnections() const { return Counter_->Count(); }
    // Connections whose request line and headers are still arriving (0 while not listening).
    int HeadersInProgress() const EXCLUDES(ServiceMutex_);

    TSessionStore& Sessions() { return Sessions_; }
    TSignInThrottle& SignInThrottle() { return SignInThrottle_; }
    TRegistrationQuota& Registrations() { return Registrations_; }
    TServiceState& State() { return State_; }
    // The address the request came from (the peer of its connection; never a header).
    static std::string ClientAddress(const TRequestContext& context);

    // Headers every reply carries, whatever answers it (routes, files, redirects, errors): no content
    // sniffing, no framing by other sites.
    static void SetSecurityHeaders(Poco::Net::HTTPServerResponse& response);
    // Reply writer of every routed reply: content type, GB18030 body, navigation in page mode.
    void WriteResponse(const std::string& text, bool pageMode, TRequestContext& context);
    std::string FillNavigation(const std::string& text, const TRequestContext& context) const;
    [[nodiscard]] static bool IsOnline(const TRequestContext& context);
    // The signed-in user's UserID, 0 for a guest.
    [[nodiscard]] static int UserNumber(const TRequestContext& context);

    // Called by the request handler on the connection's thread.
    void HandleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response);

protected:
    virtual void DoCommandGet(TRequestContext& context) = 0;
    virtual void DoException(const std::string& message) = 0;
    // Stops accepting, lets running requests finish, closes idle connections and waits for them.
    void StopListening() EXCLUDES(ServiceMutex_);

    TServiceState& State_;

private:
    struct TListener;
    void Listen() REQUIRES(ServiceMutex_);

    mutable TMutex ServiceMutex_;
    std::string Address_ GUARDED_BY(ServiceMutex_);
    int Port_ GUARDED_BY(ServiceMutex_) = 80;
    THttpLimits Limits_ GUARDED_BY(ServiceMutex_);
    TSessionStore Sessions_;
    TSignInThrottle SignInThrottle_;
    TRegistrationQuota Registrations_;
    std::shared_ptr<TConnectionCounter> Counter_;  // set by the constructor, then only read
    std::unique_ptr<TListener> Listener_ GUARDED_BY(ServiceMutex_);
};

// The host of the class-scoring site: routes requests (router.cpp) and logs escaped errors.
// Thread-safety: as THttpSeverBase; the route table is a constant built once.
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
