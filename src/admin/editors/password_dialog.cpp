/*
 * Asks for a new password twice, in boxes that echo nothing readable and offer no context menu or
 * drag. accept runs CheckNewPassword on the UTF-8 text of both boxes. When the check gives a
 * verdict, the dialog shows it in a warning, empties the second box and stays open; otherwise it
 * sets Accepted_ and closes. TakePassword belongs after the dialog has closed: it hands out the
 * text only when the dialog was accepted and empties both boxes, and the destructor empties them
 * too.
 */
#include "admin/editors/password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/console_texts.h"
#include "school/user_checks.h"

namespace orvanta::console {

TPasswordDialog::TPasswordDialog(const QString& userName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPassword"));
    setWindowTitle(QStringLiteral("设置密码"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(userName.isEmpty() ? QStringLiteral("请为新用户设置密码，输入两次：")
                                      : QStringLiteral("请为用户“%1”设置新密码，输入两次：").arg(userName));
    intro->setObjectName(QStringLiteral("lblPassword"));
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    // One row per box: the member pointer to fill, its object name, its label with the mnemonic
    // after &, and its accessible name.
    const struct {
        QLineEdit** Box;
        const char* Name;
        const char* Label;
        const char* Accessible;
    } boxes[] = {{&First_, "edtPassword", "新密码(&P)：", "新密码"},
                 {&Second_, "edtPasswordAgain", "再次输入(&R)：", "再次输入新密码"}};
    for (const auto& box : boxes) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(box.Name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setAccessibleName(QString::fromUtf8(box.Accessible));
        edit->setMinimumWidth(240);
        // Nothing typed here may reach another program through the clipboard or a drag.
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setDragEnabled(false);
        auto* label = new QLabel(QString::fromUtf8(box.Label));
        label->setBuddy(edit);
        form->addRow(label, edit);
        *box.Box = edit;
    }
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("btnsPassword"));
    // Each standard button is named for screen readers by its own text.
    for (QAbstractButton* button : buttons->buttons()) button->setAccessibleName(button->text());
    connect(buttons, &QDialogButtonBox::accepted, this, &TPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPasswordDialog::reject);
    layout->addWidget(buttons);
    First_->setFocus();
}

// The boxes are children of the dialog and still exist while this body runs, so their text is
// cleared before Qt deletes them.
TPasswordDialog::~TPasswordDialog() { Clear(); }

void TPasswordDialog::Clear() {
    for (QLineEdit* box : {First_, Second_})
        if (box) box->clear();
}

void TPasswordDialog::accept() {
    const QByteArray first = First_->text().toUtf8();
    const QByteArray second = Second_->text().toUtf8();
    if (orvanta::TRowVerdict verdict =
            orvanta::CheckNewPassword(std::string_view(first.constData(), first.size()),
                                      std::string_view(second.constData(), second.size()))) {
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle), QString::fromStdString(*verdict),
                             QMessageBox::Ok);
        // Only the repeat is cleared; the first entry stays selected, so typing replaces it.
        Second_->clear();
        First_->setFocus();
        First_->selectAll();
        return;
    }
    Accepted_ = true;
    QDialog::accept();
}

std::string TPasswordDialog::TakePassword() {
    std::string password;
    // The text is read before Clear empties the box; a second call returns empty because Accepted_
    // is reset below.
    if (Accepted_) password = First_->text().toStdString();
    Clear();
    Accepted_ = false;
    return password;
}

}  // namespace orvanta::console
