/*
 * Shows the start-up sequence's questions and errors as modal Qt dialogs parented to the owner
 * window, and passes the two service notifications on to their callbacks through OnUiThread. That
 * helper runs the callback at once on the UI thread, or otherwise queues it on the application
 * object.
 */
#include "admin/console_front_end.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

#include "admin/console_texts.h"

namespace orvanta::console {

void TConsoleFrontEnd::ShowError(const std::string& message) {
    QMessageBox::critical(Owner_, kProgramTitle, QString::fromStdString(message));
}

std::optional<std::string> TConsoleFrontEnd::AskForPort(int busyPort, int suggestion) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(Owner_, QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(busyPort),
                              QStringLiteral("推荐端口 (1024-65535)"), QLineEdit::Normal, QString::number(suggestion), &ok);
    // Cancel or close gives nullopt; any typed text is returned as it stands, unchecked here.
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

void TConsoleFrontEnd::ServiceStateChanged(bool listening) {
    OnUiThread([this, listening] {
        // An unset callback makes the notification a no-op.
        if (OnServiceState) OnServiceState(listening);
    });
}

void TConsoleFrontEnd::DomainListsReloaded() {
    OnUiThread([this] {
        if (OnDomainListsReloaded) OnDomainListsReloaded();
    });
}

void TConsoleFrontEnd::OnUiThread(std::function<void()> fn) {
    // Queued calls run later in the UI event loop.
    if (QThread::currentThread() == qApp->thread())
        fn();
    else
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

}  // namespace orvanta::console
