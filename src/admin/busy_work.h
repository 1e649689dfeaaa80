// Long work of the console (starting and stopping the service, maintenance, shutdown) runs on a pool
// thread while the window is disabled and shows the busy cursor; the result comes back on the UI thread.
#pragma once

#include <QApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>

namespace orvanta::console {

// work runs off the UI thread and must touch no widget; done runs on the UI thread with its result, or
// with nullopt when work raised. The window (and everything in it) is disabled meanwhile.
template <typename Result>
void RunBusy(QWidget* window, std::function<Result()> work, std::function<void(std::optional<Result>)> done) {
    window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* watcher = new QFutureWatcher<std::optional<Result>>(window);  // owned by the window until finished
    QObject::connect(watcher, &QFutureWatcherBase::finished, window, [window, watcher, done = std::move(done)] {
        QApplication::restoreOverrideCursor();
        window->setEnabled(true);
        const std::optional<Result> result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() -> std::optional<Result> {
        try {
            return work();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }));
}

}  // namespace orvanta::console
