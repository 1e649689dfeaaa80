// The modal pick dialog of the class editor: the teachers (选择班主任) or the students (选择班长) of the
// User table in a read-only table editor with the keyword search; a double-click on a row (or Enter, or
// 选定) picks it and closes the dialog. Closing it otherwise picks nothing.
#pragma once

#include <QDialog>
#include <QString>

namespace orvanta {
struct TServiceState;
}

namespace orvanta::console {

class TTableEditor;
class TUserPickList;

// Who is picked: a head teacher among the teachers, a monitor among the students.
enum class TPickKind { Master, Monitor };

// Thread-safety: a dialog of the UI thread, made for one showing.
class TPickDialog : public QDialog {
    Q_OBJECT
public:
    // Lists the users of kind's type with the row of currentKey (a UserID, 0 for none) made current.
    TPickDialog(orvanta::TServiceState& state, TPickKind kind, long long currentKey,
                QWidget* parent = nullptr);
    ~TPickDialog() override;

    // The UserID picked, 0 when the dialog closed without a pick.
    long long PickedID() const { return PickedID_; }
    // The picked user's login name.
    const QString& PickedText() const { return PickedText_; }
    TTableEditor& List();

private:
    void Pick(int row);

    TUserPickList* List_ = nullptr;
    long long PickedID_ = 0;
    QString PickedText_;
};

}  // namespace orvanta::console
