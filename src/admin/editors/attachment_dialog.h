// The attachment dialog of the class editor (附件管理): shows the file attached to one class with its
// full path, sets a new one (a copy named after the class key, the old one replaced only once the copy
// is whole), clears it, and opens the file or its folder with the desktop's handler.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>

class QListWidget;
class QPushButton;

namespace orvanta {
class TDBOrvanta;
}

namespace orvanta::console {

// Thread-safety: a dialog of the UI thread, made for one showing. The copy of a chosen file runs on a
// pool thread under a modal progress dialog; the dialog waits for it before it goes on.
class TAttachmentDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAttachmentDialog(orvanta::TDBOrvanta& database, QWidget* parent = nullptr);

    // Shows the attachment currentName (the class row's Misc, "" for none) of class classKey (> 0),
    // kept in folder. A name that is no plain file name there, or whose file is gone, shows nothing
    // and is dropped as the attachment's name.
    void Prepare(long long classKey, const QString& currentName, const std::filesystem::path& folder);
    // The operator set or cleared the attachment during this showing.
    [[nodiscard]] bool Changed() const { return Changed_; }
    // The file name the class row keeps from now on ("" for none).
    const QString& AttachmentName() const { return AttachmentName_; }
    // The full path the list shows, "" when it shows none.
    QString ShownPath() const;

private:
    void SetAttachment();
    void ClearAttachment();
    void OpenAttachment();
    void OpenFolder();
    void ShowPath(const std::filesystem::path& path);
    // Copies source into the folder as name, replacing the class's other attachment files; the
    // reason when it failed (nothing changed then).
    QString CopyIn(const std::filesystem::path& source, const std::string& name);

    orvanta::TDBOrvanta& Database_;
    QListWidget* List_ = nullptr;
    QPushButton* BtnSet_ = nullptr;
    QPushButton* BtnClear_ = nullptr;
    QPushButton* BtnClose_ = nullptr;
    long long ClassKey_ = 0;
    std::filesystem::path Folder_;
    std::filesystem::path AttachmentPath_;
    QString AttachmentName_;
    bool Changed_ = false;
    bool Opening_ = false;
};

}  // namespace orvanta::console
