/*
 * Runs the console's four database maintenance commands. Each command first asks the operator for
 * what it needs (a confirmation for clearing, a file dialog for backup and restore), then hands a
 * closure to Run. Run lets only one command run at a time through Running_, shows a window-modal
 * progress dialog with no cancel button, and passes the closure to RunBusy. Copy progress reaches
 * the dialog as queued calls on the application object. When the work ends, the dialog is closed,
 * Show presents the outcome, and DataChanged (when data changed) and Finished are emitted.
 */
#include "admin/maintenance_commands.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>

#include "admin/busy_work.h"
#include "admin/console_texts.h"

namespace orvanta::console {

namespace {

// Both file dialogs list only .bak files.
const QString kBackupFilter = QStringLiteral("备份文件 (*.bak)");

// Goes through the path's native narrow string, which QString::fromStdString reads as UTF-8.
QString Text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

// Parented to the window, so Qt deletes these commands along with it.
TMaintenanceCommands::TMaintenanceCommands(QMainWindow* window, TServiceState& state)
    : QObject(window), Window_(window), Maintenance_(state) {}

TMaintenanceCommands::~TMaintenanceCommands() = default;

void TMaintenanceCommands::Compress() {
    // Compress never calls the progress callback, so its dialog keeps the busy bar until it ends.
    Run(QStringLiteral("正在压缩数据……"), [this](const TCopyProgress&) { return Maintenance_.Compress(); });
}

void TMaintenanceCommands::Clear() {
    // Only an explicit Yes goes on; No is the default button, so pressing Enter cancels.
    if (QMessageBox::warning(Window_, kProgramTitle, QString::fromUtf8(kClearDatabaseQuestion),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    Run(QStringLiteral("正在保存安全副本并清空数据库……"),
        [this](const TCopyProgress& progress) { return Maintenance_.Clear(progress); });
}

void TMaintenanceCommands::BackUp() {
    QString suggested = Text(Maintenance_.SuggestedBackupPath());
    // After a first backup the dialog opens in the folder last chosen, keeping only the suggested
    // file name: suggested D:/data/main.bak with BackupFolder_ E:/bak gives E:/bak/main.bak.
    if (!BackupFolder_.isEmpty()) suggested = BackupFolder_ + "/" + QFileInfo(suggested).fileName();
    const QString target = QFileDialog::getSaveFileName(Window_, QStringLiteral("备份数据库"), suggested, kBackupFilter);
    // An empty name means the dialog was cancelled: nothing runs and the remembered folder stays
    // as it was.
    if (target.isEmpty()) return;
    // Remembered before the copy runs, so it is kept even when the backup fails.
    BackupFolder_ = QFileInfo(target).absolutePath();
    const std::filesystem::path path = target.toStdString();
    Run(QStringLiteral("正在备份数据库……"),
        [this, path](const TCopyProgress& progress) { return Maintenance_.BackUp(path, progress); });
}

void TMaintenanceCommands::Restore() {
    // Browsing starts in the folder of the main database.
    const QString source = QFileDialog::getOpenFileName(Window_, QStringLiteral("还原数据库"),
                                                        Text(Maintenance_.MainDbPath().parent_path()), kBackupFilter);
    if (source.isEmpty()) return;
    const std::filesystem::path path = source.toStdString();
    Run(QStringLiteral("正在还原数据库……"),
        [this, path](const TCopyProgress& progress) { return Maintenance_.Restore(path, progress); });
}

void TMaintenanceCommands::Run(const QString& label, std::function<TMaintenanceOutcome(const TCopyProgress&)> work) {
    // A second command while one is running is dropped without a message.
    if (Running_) return;
    Running_ = true;
    // Modal and without a cancel button: the copy cannot be left half done. It shows a busy bar until
    // a copy reports its size, then the share copied.
    auto* dialog = new QProgressDialog(label, QString(), 0, 0, Window_);
    dialog->setWindowTitle(kProgramTitle);
    dialog->setWindowModality(Qt::WindowModal);
    // Zero delay: the dialog appears at once rather than after Qt's default wait.
    dialog->setMinimumDuration(0);
    // Neither auto option is set, so reaching 100 percent neither hides nor resets the dialog;
    // only the completion callback closes it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setAccessibleName(label);
    dialog->show();
    // Queued updates can arrive after deleteLater has removed the dialog; the guarded pointer is
    // null by then.
    QPointer<QProgressDialog> shown(dialog);
    // The copy reports every 2 KiB block: only a change of the whole percent travels to the UI thread.
    auto lastPercent = std::make_shared<std::atomic<int>>(-1);
    TCopyProgress progress = [shown, lastPercent](long long done, long long total) {
        // An unknown or zero total sends nothing, which avoids a division by zero and leaves the
        // busy bar showing.
        if (total <= 0) return;
        // Integer division rounds down: 1536 bytes of 4096 gives 37.
        const int percent = static_cast<int>(done * 100 / total);
        // The exchange stores the new percent and returns the old one in one atomic step, so a
        // repeated percent stops here.
        if (lastPercent->exchange(percent) == percent) return;
        QMetaObject::invokeMethod(
            qApp, [shown, percent] {
                if (!shown) return;
                // The first report turns the busy range 0..0 into a 0..100 bar.
                shown->setRange(0, 100);
                shown->setValue(percent);
            },
            Qt::QueuedConnection);
    };
    RunBusy<TMaintenanceOutcome>(
        Window_->centralWidget(), [work = std::move(work), progress] { return work(progress); },
        [this, dialog](std::optional<TMaintenanceOutcome> outcome) {
            // Deletion is deferred to the event loop, and progress lambdas still queued see the
            // null QPointer afterwards.
            dialog->close();
            dialog->deleteLater();
            // Cleared before the outcome box, which waits for the operator in its own event loop.
            Running_ = false;
            // With no outcome at all, a fixed warning text is shown and no data is reported as
            // changed.
            Show(outcome.value_or(TMaintenanceOutcome{TMaintenanceOutcome::Warning, "未知故障", false, false}));
            if (outcome && outcome->DataChanged) emit DataChanged();
            // Finished is emitted after every command that reached RunBusy, whatever its outcome.
            emit Finished();
        });
}

void TMaintenanceCommands::Show(const TMaintenanceOutcome& outcome) {
    const QString text = QString::fromStdString(outcome.Text);
    switch (outcome.Type) {
        // An outcome of type None shows no box.
        case TMaintenanceOutcome::None:
            break;
        case TMaintenanceOutcome::Information:
            QMessageBox::information(Window_, kProgramTitle, text);
            break;
        case TMaintenanceOutcome::Warning:
            QMessageBox::warning(Window_, kProgramTitle, text);
            break;
    }
}

}  // namespace orvanta::console
