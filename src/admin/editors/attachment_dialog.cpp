/*
 * Lets the operator view, replace, clear and open the file attached to one class. Prepare sets the
 * class key and folder and resolves the stored name; until it runs, the key is 0 and setting does
 * nothing. SetAttachment asks for a file, and CopyIn copies it on a pool thread through RunBusy
 * while a local event loop keeps the dialog waiting, then removes the class's old files and
 * renames the copy into place. ClearAttachment removes the files, and OpenAttachment and
 * OpenFolder hand paths to the desktop. The caller reads Changed() and AttachmentName() after the
 * dialog closes.
 */
#include "admin/editors/attachment_dialog.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>

#include "admin/busy_work.h"
#include "admin/console_texts.h"
#include "base/durable_files.h"
#include "host/class_attachments.h"
#include "host/file_copy.h"
#include "storage/orvanta_db.h"
#include "storage/sqlite_db.h"

namespace orvanta::console {

namespace fs = std::filesystem;

namespace {

// Where the file dialog starts: the folder of the file chosen last, for the life of the console.
QString& UploadFolder() {
    // A function-local static, shared by every dialog in the process; it starts empty, so the
    // first file dialog opens in its own default folder.
    static QString folder;
    return folder;
}

QString PathText(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

TAttachmentDialog::TAttachmentDialog(orvanta::TDBOrvanta& database, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Database_(database) {
    setObjectName(QStringLiteral("frmAttachment"));
    setWindowTitle(QStringLiteral("附件管理"));
    setAccessibleName(QStringLiteral("附件管理"));
    setModal(true);

    List_ = new QListWidget;
    List_->setObjectName(QStringLiteral("lstAttachment"));
    List_->setAccessibleName(QStringLiteral("附件"));
    List_->setContextMenuPolicy(Qt::CustomContextMenu);
    List_->setTextElideMode(Qt::ElideMiddle);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuAttachment"));
    QAction* openFolder = menu->addAction(QStringLiteral("打开文件位置"));
    openFolder->setObjectName(QStringLiteral("mnuFolder"));
    connect(openFolder, &QAction::triggered, this, &TAttachmentDialog::OpenFolder);
    connect(List_, &QListWidget::customContextMenuRequested, this, [this, menu](const QPoint& point) {
        // The context menu opens only over a list with a line, so 打开文件位置 is not offered while no
        // attachment is shown.
        if (List_->count() > 0) menu->popup(List_->viewport()->mapToGlobal(point));
    });
    // A double-click or Enter on the line opens the file.
    connect(List_, &QListWidget::itemActivated, this, &TAttachmentDialog::OpenAttachment);

    // With autoDefault off, Set and Clear do not become the default button when focused, so Close,
    // made default below, stays the one Enter presses.
    auto makeButton = [this](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* button = new QPushButton(style()->standardIcon(icon), text);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(text);
        button->setAutoDefault(false);
        return button;
    };
    BtnSet_ = makeButton("btnOK", QStringLiteral("设置"), QStyle::SP_DialogOpenButton);
    BtnClear_ = makeButton("btnClear", QStringLiteral("清除"), QStyle::SP_DialogDiscardButton);
    BtnClose_ = makeButton("btnClose", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    BtnClose_->setDefault(true);
    connect(BtnSet_, &QPushButton::clicked, this, &TAttachmentDialog::SetAttachment);
    connect(BtnClear_, &QPushButton::clicked, this, &TAttachmentDialog::ClearAttachment);
    connect(BtnClose_, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnSet_);
    bottom->addWidget(BtnClear_);
    bottom->addWidget(BtnClose_);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List_, 1);
    layout->addLayout(bottom);
    setFixedSize(434, 197);
}

void TAttachmentDialog::Prepare(long long classKey, const QString& currentName, const fs::path& folder) {
    // Each showing starts clean, so a reused dialog carries no Changed_ flag or path over from an
    // earlier class.
    Changed_ = false;
    AttachmentPath_.clear();
    List_->clear();
    ClassKey_ = classKey;
    AttachmentName_ = currentName;
    Folder_ = folder;
    // For class key 12 the query ends "where ClassID=12"; the columns are read back under
    // upper-case names. When no row comes back, the title is left as it was, which on a reused
    // dialog is the earlier class's title.
    if (auto row = Database_.QuerySafe("select Name,NO,(select Grade.Name from Grade where "
                                       "Grade.GradeID=Class.GradeID) as GradeName from Class "
                                       "where ClassID=" +
                                       std::to_string(classKey));
        row && row->RowCount() > 0) {
        const QString title =
            QStringLiteral("附件管理 - %1 [%2(%3)班]")
                .arg(QString::fromStdString(row->Text("NAME")),
                     QString::fromStdString(row->Text("GRADENAME")), QString::number(row->Integer("NO")));
        setWindowTitle(title);
    }
    // An empty name leaves the list empty and the name empty.
    if (currentName.isEmpty()) return;
    // Only a plain file name of the folder is ever opened; anything else counts as no attachment.
    if (std::optional<fs::path> stored = orvanta::StoredClassAttachment(folder, currentName.toStdString())) {
        ShowPath(*stored);
    } else {
        // The name is dropped but Changed_ stays false; the caller sees an empty AttachmentName()
        // without a change being reported.
        AttachmentName_.clear();
    }
}

QString TAttachmentDialog::ShownPath() const {
    // Only the first line counts, and the list never holds more than the one ShowPath adds.
    return List_->count() > 0 ? List_->item(0)->text() : QString();
}

void TAttachmentDialog::ShowPath(const fs::path& path) {
    AttachmentPath_ = path;
    List_->clear();
    auto* line = new QListWidgetItem(PathText(path), List_);
    line->setToolTip(PathText(path));
    List_->setCurrentItem(line);
}

void TAttachmentDialog::SetAttachment() {
    // No class key yet (Prepare not run, or a key of 0 or less): nothing to attach to.
    if (ClassKey_ <= 0) return;
    // Disabled through the file dialog and the copy so a second click cannot start a second copy.
    BtnSet_->setEnabled(false);
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("设置附件"), UploadFolder(),
                                                        QStringLiteral("所有文件 (*)"));
    if (chosen.isEmpty()) {
        BtnSet_->setEnabled(true);
        return;
    }
    const fs::path source = chosen.toStdString();
    // The folder is remembered even if the copy then fails, so the next dialog starts where the
    // operator last looked.
    UploadFolder() = PathText(source.parent_path());
    std::error_code error;
    // An existing folder is no error here; only a folder that cannot be made stops the copy.
    fs::create_directories(Folder_, error);
    QString failure = error ? QString::fromStdString(error.message()) : QString();
    const std::string name = orvanta::ClassAttachmentName(ClassKey_, source);
    if (failure.isEmpty()) failure = CopyIn(source, name);
    BtnSet_->setEnabled(true);
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle),
                             QStringLiteral("附件复制失败：%1").arg(failure));
        return;
    }
    // The list, the name and Changed_ change only after a copy that succeeded; on failure they
    // keep showing the old attachment.
    ShowPath(Folder_ / name);
    AttachmentName_ = QString::fromStdString(name);
    Changed_ = true;
}

QString TAttachmentDialog::CopyIn(const fs::path& source, const std::string& name) {
    // The copy lands under a name no attachment has; only when it is whole on the disk do the class's
    // old files go and the copy take its place, so a failed copy leaves the old attachment as it was.
    const fs::path staging = Folder_ / (".upload-" + name);
    const fs::path target = Folder_ / name;
    // Copies of the members go into the worker lambda, which runs on another thread and so reads
    // no member of the dialog.
    const fs::path folder = Folder_;
    const long long key = ClassKey_;

    // An empty cancel text gives no cancel button, and the range 0..0 shows a busy bar until the
    // first percent arrives and sets 0..100.
    auto* progress = new QProgressDialog(QStringLiteral("正在复制附件……"), QString(), 0, 0, this);
    progress->setWindowTitle(QString::fromUtf8(kProgramTitle));
    progress->setAccessibleName(QStringLiteral("正在复制附件"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // Without these, reaching 100 would hide or reset the dialog before the rename is done; it is
    // closed explicitly below.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->show();
    // The guard goes null when the progress dialog is deleted, so a queued update that arrives
    // after that is skipped.
    QPointer<QProgressDialog> shown(progress);
    // The copy reports every block: only a change of the whole percent travels to the UI thread.
    auto lastPercent = std::make_shared<std::atomic<int>>(-1);
    orvanta::TCopyProgress report = [shown, lastPercent](long long done, long long total) {
        if (total <= 0) return;
        // 512 KiB of 2048 KiB gives 25; exchange hands back the previous percent, and an equal one
        // sends nothing. A total of 0 or less, as for an empty file, sends no update at all.
        const int percent = static_cast<int>(done * 100 / total);
        if (lastPercent->exchange(percent) == percent) return;
        // Queued on qApp, so the update runs on the UI thread rather than the copying thread.
        QMetaObject::invokeMethod(
            qApp,
            [shown, percent] {
                if (!shown) return;
                shown->setRange(0, 100);
                shown->setValue(percent);
            },
            Qt::QueuedConnection);
    };

    std::optional<std::string> outcome;
    QEventLoop wait;
    // The worker returns "" on success and the exception's message otherwise; a result that is
    // missing altogether becomes "未知故障".
    RunBusy<std::string>(
        this,
        [source, staging, target, folder, key, report]() -> std::string {
            try {
                orvanta::CopyFileWithProgress(source, staging, report);
                // The old files are removed only after the copy has completed; any failure then
                // deletes the staging copy.
                orvanta::RemoveClassAttachments(folder, key);
                orvanta::RenameDurably(staging, target);
                return {};
            } catch (const std::exception& error) {
                std::error_code ignored;
                fs::remove(staging, ignored);
                return error.what();
            }
        },
        [&outcome, &wait](std::optional<std::string> result) {
            outcome = result.value_or("未知故障");
            wait.quit();
        });
    // The callback may have run already; quitting a loop that has not started does not stop a
    // later exec, so waiting then would never end.
    if (!outcome) wait.exec();
    progress->close();
    // Deleting here also nulls the guard used by any update still queued.
    delete progress;
    // An empty string means the copy succeeded.
    return QString::fromStdString(*outcome);
}

void TAttachmentDialog::ClearAttachment() {
    BtnClear_->setEnabled(false);
    // Without a folder or a class key no file is touched, but the list and name are still cleared
    // and Changed_ still set.
    if (!Folder_.empty() && ClassKey_ > 0) {
        try {
            orvanta::RemoveClassAttachments(Folder_, ClassKey_);
        } catch (const std::exception& error) {
            // The file stays, and so does the name that leads to it.
            BtnClear_->setEnabled(true);
            QMessageBox::warning(
                this, QString::fromUtf8(kProgramTitle),
                QStringLiteral("附件删除失败：%1").arg(QString::fromStdString(error.what())));
            return;
        }
    }
    List_->clear();
    AttachmentPath_.clear();
    AttachmentName_.clear();
    Changed_ = true;
    BtnClear_->setEnabled(true);
}

void TAttachmentDialog::OpenAttachment() {
    // Opening_ refuses a second activation while the first is still being handed to the desktop.
    if (Opening_ || !List_->currentItem() || AttachmentPath_.empty()) return;
    Opening_ = true;
    std::error_code error;
    // A file removed since it was shown opens nothing; the error code is read by nobody.
    if (fs::is_regular_file(AttachmentPath_, error))
        QDesktopServices::openUrl(QUrl::fromLocalFile(PathText(AttachmentPath_)));
    Opening_ = false;
}

void TAttachmentDialog::OpenFolder() {
    std::error_code error;
    // A missing folder likewise opens nothing.
    if (!Folder_.empty() && fs::is_directory(Folder_, error))
        QDesktopServices::openUrl(QUrl::fromLocalFile(PathText(Folder_)));
}

}  // namespace orvanta::console
