#include "admin/console_session.h"

namespace orvanta::console {

TConsoleSession::TConsoleSession() : Host_(State_, FrontEnd_), Window_(std::make_unique<TMainWindow>(Host_, State_)) {
    FrontEnd_.SetOwner(Window_.get());
    FrontEnd_.OnServiceState = [window = Window_.get()](bool listening) { window->UpdateServiceControls(!listening); };
}

TConsoleSession::~TConsoleSession() {
    // A window closed without its shutdown (a test, an exception in main) still frees the state in order.
    if (!Window_->ShutDownDone()) Host_.ShutDown(false);
}

std::optional<int> TConsoleSession::StartUp(const std::filesystem::path& appFolder, std::optional<int> port) {
    THostOptions options;
    options.AppFolder = appFolder;
    options.Port = port;
    options.ProgramName = "orvanta-console";
    // Set before the service can start (ActiveServer=1 starts it inside the start-up).
    options.AfterDatabasesOpened = [this](TServiceState& state) {
        state.OnConnectionCount = Window_->ConnectionCountReporter();
    };
    try {
        Host_.StartUp(options);
    } catch (const EStartUpAborted& aborted) {
        return aborted.ExitCode;
    } catch (const std::exception& error) {
        FrontEnd_.ShowError(error.what());
        Host_.ShutDown(false);
        return 1;
    }
    Window_->SyncFromHost();
    return std::nullopt;
}

}  // namespace orvanta::console
