// 设置密码: the new password typed twice into boxes that echo nothing readable, checked before the
// dialog closes. The password leaves the dialog only once, for hashing, and is never shown or logged.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace orvanta::console {

// Thread-safety: a dialog of the UI thread.
class TPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // userName names the account in the dialog's text (empty: a new user).
    explicit TPasswordDialog(const QString& userName, QWidget* parent = nullptr);
    ~TPasswordDialog() override;

    // The accepted password as UTF-8; the boxes are emptied. Empty unless the dialog was accepted.
    std::string TakePassword();

public slots:
    // Closes only when the two boxes hold the same acceptable password; otherwise says why and stays.
    void accept() override;

private:
    void Clear();

    QLineEdit* First_ = nullptr;
    QLineEdit* Second_ = nullptr;
    bool Accepted_ = false;
};

}  // namespace orvanta::console
