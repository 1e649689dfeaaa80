/*
 * Turns SIGINT and SIGTERM into a Qt signal on the UI thread. BlockStopSignals keeps the signals
 * pending in every thread. TStopSignals reads them from a signalfd watched by a QSocketNotifier
 * and emits StopRequested with each signal number.
 */
#include "admin/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace orvanta::console {

namespace {

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockStopSignals() {
    const sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TStopSignals::TStopSignals(QObject* parent) : QObject(parent) {
    const sigset_t set = StopSignalSet();
    // Nonblocking, so Read's loop ends once the queue is empty.
    Fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (Fd_ < 0) return;
    Notifier_ = std::make_unique<QSocketNotifier>(Fd_, QSocketNotifier::Read);
    connect(Notifier_.get(), &QSocketNotifier::activated, this, &TStopSignals::Read);
}

TStopSignals::~TStopSignals() {
    Notifier_.reset();
    if (Fd_ >= 0) close(Fd_);
}

void TStopSignals::Read() {
    signalfd_siginfo info{};
    while (read(Fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        emit StopRequested(static_cast<int>(info.ssi_signo));
}

}  // namespace orvanta::console
