// 用户管理: the accounts that sign in on the site and in the app. The grid never reads a password: a
// password is typed twice in 设置密码 and stored only as its hash, at once for a stored user and with
// the insert for a new one (which cannot be stored without). A limited user's rights, the categories
// and classes they may score, are picked from check lists and shown by name.
#pragma once

#include <optional>
#include <string>

#include "admin/editors/table_editor.h"
#include "school/rights_choices.h"

class QComboBox;
class QIcon;

namespace orvanta::console {

// Thread-safety: a widget of the UI thread; hashing runs on a pool thread (RunBusy) and hands its
// result back to this thread, which alone touches the editor.
class TUserEditor : public TTableEditor {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "用户管理";

    explicit TUserEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);
    ~TUserEditor() override;

    void OpenData(bool readOnly) override;
    void ReloadLookups() override;
    QComboBox* TypeSelector() const { return SelUserType_; }

protected:
    void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) override;
    QString BaseSelect() const override;
    QStringList KeywordColumns() const override;
    QString OrderBy() const override;
    QStringList FilterConditions() const override;
    QStringList ColumnSpec() const override;
    QStringList ControlSpec() const override;
    void NewRecord(int row) override;
    orvanta::TRowVerdict BeforePost(orvanta::TEditedRow& row) override;
    orvanta::TRowVerdict BeforeDelete(const orvanta::TEditedRow& row) override;
    void CellDoubleClicked(int row, int column) override;
    void UpdateOwnActions() override;

private:
    // The hash typed for a row not yet in the database (by its provisional key), until that row posts.
    struct TPendingHash {
        long long RowKey = 0;
        std::string Hash;
    };

    QAction* MakeAction(const char* name, const char* text, const char* shortcut, const QIcon& icon);
    void SetPassword();
    // Asks for a password and hashes it off this thread; done gets the hash on this thread.
    void AskPassword(const QString& userName, std::function<void(std::string)> done);
    void EditRights(int row, bool classes);
    int RowOfKey(long long key);
    void ReadChoices();
    void DropPendingHash();

    QComboBox* SelUserType_ = nullptr;
    QAction* PasswordAction_ = nullptr;
    QAction* ItemsAction_ = nullptr;
    QAction* ClassesAction_ = nullptr;
    orvanta::TRightsChoices Categories_;
    orvanta::TRightsChoices Classes_;
    std::optional<TPendingHash> PendingHash_;
};

}  // namespace orvanta::console
