// The start-up and shutdown sequence shared by the console and the headless server. What the console
// would ask or show goes through a front end, so both programs run the very same steps.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "web/service_state.h"
#include "base/layout_settings.h"
#include "base/settings.h"

namespace orvanta {

// Thread-safety: every call comes from the thread that drives THost.
class TStartUpFrontEnd {
public:
    virtual ~TStartUpFrontEnd() = default;
    // An error box (the console) or stderr (the server); the caller logs where the sequence says so.
    virtual void ShowError(const std::string& message) = 0;
    // Port busyPort is taken: the answer to "端口 N 已被占用，请尝试使用新端口" with suggestion, or nullopt
    // when the user cancels.
    virtual std::optional<std::string> AskForPort(int busyPort, int suggestion) = 0;
    // The entries of the console's template list (the first exact match of the Template setting is selected).
    virtual std::vector<std::string> TemplateList() { return {"Default"}; }
    // The exit status of the process when the start-up is abandoned.
    virtual int AbortExitCode() { return 1; }
    // The console switches to its running or stopped look.
    virtual void ServiceStateChanged(bool /*listening*/) {}
    // Refresh of the windows that show domain data after a reload (weekly overview, class editor).
    virtual void DomainListsReloaded() {}
};

// Thrown by AbortStartUp after everything built so far has been freed; the program ends with ExitCode.
// Thread-safety: immutable once thrown.
class EStartUpAborted : public std::runtime_error {
public:
    explicit EStartUpAborted(int exitCode) : std::runtime_error("start-up abandoned"), ExitCode(exitCode) {}
    int ExitCode;
};

// Thread-safety: a plain value.
struct THostOptions {
    std::filesystem::path AppFolder;
    std::optional<int> Port;          // used instead of the Port setting for this run (and saved)
    bool AlwaysStartService = false;  // the headless server serves whatever ActiveServer says
    std::string ProgramName = "orvanta";
    // Runs once both databases are open, before the domain lists are loaded (the demo school).
    std::function<void(TServiceState&)> AfterDatabasesOpened;
};

// The hint of the console's status picture: each binding ("address:port") joined by " ; ".
std::string JoinBindings(const std::vector<std::string>& bindings);

// Thread-safety: none of its own: StartUp, ShutDown, ReloadDomainLists and the edit texts belong to one
// thread (the console's or the server's main thread).
class THost {
public:
    THost(TServiceState& state, TStartUpFrontEnd& frontEnd);
    ~THost();

    // Builds the whole process state or ends in EStartUpAborted; never returns half-built.
    void StartUp(const THostOptions& options);
    void ShutDown(bool saveSettings);
    [[noreturn]] void AbortStartUp();
    void ReloadDomainLists();

    // The console's service button: listens on the port and time-out of the edits, with the page-layout
    // settings Config.ini holds now; false (the reason logged) when the start failed. StopService waits
    // for running requests. Both tell the front end the new state when they succeed.
    [[nodiscard]] bool StartService();
    [[nodiscard]] bool StopService();
    [[nodiscard]] bool IsServiceActive() const;
    // "address:port" of each listening socket, joined by " ; "; empty while stopped.
    std::string ListeningHint() const;

    // The page-layout settings as stored (what the options dialog shows) and storing new ones, written to
    // Config.ini at once; the site uses them from the next service start. False when the file could not
    // be written (the values stay for the save at shutdown).
    TLayoutSettings StoredLayout() const;
    [[nodiscard]] bool StoreLayout(const TLayoutSettings& layout);

    // The console's port, time-out and template edits; ShutDown stores them when they are valid.
    std::string PortText, TimeoutText, TemplateText;
    int ListenPort() const { return ListenPort_; }

private:
    int FindFreePort(int port);
    void OpenDatabases(const std::string& key);

    TServiceState& State_;
    TStartUpFrontEnd& FrontEnd_;
    std::unique_ptr<TConfigStore> Config_;
    int ListenPort_ = 0;
    bool Started_ = false;
};

}  // namespace orvanta
