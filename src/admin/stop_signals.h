// SIGINT and SIGTERM (a desktop log-out, a service manager, Ctrl+C in a terminal) reach the console as
// an event of its UI thread, so they close the window through the same shutdown as the close button.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace orvanta::console {

// Blocks SIGINT and SIGTERM in the calling thread and every thread it starts later: call it first in
// main, before Qt starts threads, so the signals wait for the notifier instead.
void BlockStopSignals();

// Thread-safety: an object of the UI thread.
class TStopSignals : public QObject {
    Q_OBJECT
public:
    explicit TStopSignals(QObject* parent = nullptr);
    ~TStopSignals() override;

signals:
    void StopRequested(int signal);

private:
    void Read();
    int Fd_ = -1;
    std::unique_ptr<QSocketNotifier> Notifier_;
};

}  // namespace orvanta::console
