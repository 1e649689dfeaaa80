// One run of the console: the process state, the host with the console's dialogs as its front end, and
// the main window. The program's main and the tests build it the same way.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "admin/console_front_end.h"
#include "admin/main_window.h"
#include "host/host.h"

namespace orvanta::console {

// Thread-safety: belongs to the UI thread.
class TConsoleSession {
public:
    TConsoleSession();
    ~TConsoleSession();

    // Runs the start-up with the window as the owner of its dialogs; nullopt when the console may show
    // its window, else the exit status (the start-up was abandoned and has freed what it built).
    std::optional<int> StartUp(const std::filesystem::path& appFolder, std::optional<int> port = std::nullopt);

    TMainWindow& Window() { return *Window_; }
    THost& Host() { return Host_; }
    TServiceState& State() { return State_; }

private:
    TServiceState State_;
    TConsoleFrontEnd FrontEnd_;
    THost Host_;
    std::unique_ptr<TMainWindow> Window_;
};

}  // namespace orvanta::console
