// What the start-up sequence asks or shows, as the console's dialogs: error boxes, the busy-port
// question, and the switch between the running and stopped look.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "host/host.h"

namespace orvanta::console {

// Thread-safety: ShowError and AskForPort belong to the UI thread (the start-up runs there);
// ServiceStateChanged and DomainListsReloaded may come from a worker thread and are handed to the
// UI thread.
class TConsoleFrontEnd : public TStartUpFrontEnd {
public:
    // The owner of the boxes (the main window, hidden while the start-up runs).
    void SetOwner(QWidget* owner) { Owner_ = owner; }
    // Told on the UI thread; set before the start-up runs.
    std::function<void(bool listening)> OnServiceState;
    std::function<void()> OnDomainListsReloaded;

    void ShowError(const std::string& message) override;
    std::optional<std::string> AskForPort(int busyPort, int suggestion) override;
    void ServiceStateChanged(bool listening) override;
    void DomainListsReloaded() override;

private:
    // Runs fn on the UI thread: at once when called there, else queued.
    void OnUiThread(std::function<void()> fn);
    QPointer<QWidget> Owner_;
};

}  // namespace orvanta::console
