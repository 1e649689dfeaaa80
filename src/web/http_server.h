// The embedded HTTP server of the site and the app interface (Poco Net), with its sessions and the
// connection count shown by the console.
#pragma once

#include <memory>
#include <string>

#include "app/app_state.h"

namespace orvanta {

class TLogFile;

class THttpSeverBase {
public:
    virtual ~THttpSeverBase() = default;
    virtual bool IsActive() const = 0;
};

class THttpServerClassMark : public THttpSeverBase {
public:
    THttpServerClassMark(TAppState& state, bool trackConnections);
    ~THttpServerClassMark() override;

    bool IsActive() const override;
    // Does nothing while listening; an empty address listens on all local addresses.
    void SetListenParams(const std::string& address, int port, long long sessionTimeoutMs);
    bool StartService();
    bool StopService();
    int Port() const;
    static bool PortAvailable(const std::string& address, int port, TLogFile* log);

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};

}  // namespace orvanta
