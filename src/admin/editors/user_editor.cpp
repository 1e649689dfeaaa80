/*
 * Edits user accounts in a grid. The constructor wires up the user-type lookup, a type filter
 * placed after the keyword search, and three actions: set password, scoring items and authorised
 * classes. Passwords are hashed off the UI thread by AskPassword. For a stored user, SetPassword
 * writes the hash at once through ResetUserPassword and signs out that user's other sessions. For
 * a row not yet inserted, the hash waits in PendingHash_ under the row's key until BeforePost
 * copies it into the write-only Password column. It is zeroed and dropped whenever editing ends, a
 * new record starts or the editor is destroyed. The rights columns store id lists, which the
 * display hook shows as names from Categories_ and Classes_, refreshed by ReadChoices.
 */
#include "admin/editors/user_editor.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "admin/busy_work.h"
#include "admin/console_icons.h"
#include "admin/console_texts.h"
#include "admin/editors/check_list_dialog.h"
#include "admin/editors/column_spec.h"
#include "admin/editors/dataset_model.h"
#include "admin/editors/editor_fields.h"
#include "admin/editors/lookup_list.h"
#include "admin/editors/password_dialog.h"
#include "base/password_hash.h"
#include "base/text_helpers.h"
#include "school/password_reset.h"
#include "school/user_accounts.h"
#include "school/user_checks.h"
#include "storage/domain.h"
#include "web/http_server.h"
#include "web/service_state.h"

namespace orvanta::console {

namespace {

// Both the display hook and CellDoubleClicked match these field names without regard to case.
constexpr const char* kItemList = "ItemList";
constexpr const char* kClassList = "ClassList";

// How many characters the typed fields hold: their columns' sizes, the note as the site allows it.
struct TFieldSize {
    const char* Field;
    int Size;
};
// InitField checks every field against every entry here, so a field not listed keeps the size the
// base editor gave it.
constexpr TFieldSize kFieldSizes[] = {
    {"Username", 20}, {"Name", 20},    {"Sex", 2},
    {"Duty", 30},     {"Phone", 30},   {"EMail", 30},
    {"QQ", 30},       {"KeyWord", 20}, {"Note", static_cast<int>(orvanta::kMaxNoteLength)}};

// Throws std::out_of_range for an index past the name list; both callers loop only up to its size.
QString UserTypeName(std::size_t index) { return QString::fromStdString(orvanta::UserTypeNames.at(index)); }

}  // namespace

TUserEditor::TUserEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QString::fromUtf8(kCaption), parent) {
    // The hash goes into the insert of a new user; the SELECT never reads it back.
    Dataset().SetWriteOnlyColumns({"Password"});

    // Each type's lookup key is its position in UserTypeNames, so the stored UserType integer is
    // that index.
    std::vector<TLookupList::TItem> types;
    for (std::size_t i = 0; i < orvanta::UserTypeNames.size(); ++i)
        types.push_back({UserTypeName(i), static_cast<long long>(i)});
    AddLookup(QStringLiteral("lstUserType"), std::make_unique<TLookupList>(std::move(types)));
    // Only the two rights columns are rewritten, from their stored id lists into names; any other
    // field gets std::nullopt.
    Model().SetDisplayHook(
        [this](std::string_view field, const orvanta::TQueryValue& value) -> std::optional<QString> {
            if (orvanta::EqualsIgnoringAsciiCase(field, kItemList))
                return QString::fromStdString(orvanta::RightsListNames(value.AsText(), Categories_));
            if (orvanta::EqualsIgnoringAsciiCase(field, kClassList))
                return QString::fromStdString(orvanta::RightsListNames(value.AsText(), Classes_));
            return std::nullopt;
        });
    // The control spec names lstUserType, which is registered above before the columns are parsed.
    Model().SetColumns(ParseColumnSpec(ColumnSpec()), ParseControlSpec(ControlSpec()));

    // The type selector stands after the keyword search.
    auto* label = new QLabel(QStringLiteral("用户类型"));
    label->setObjectName(QStringLiteral("lblUserType"));
    label->setContentsMargins(12, 0, 4, 0);
    SelUserType_ = new QComboBox;
    SelUserType_->setObjectName(QStringLiteral("selUserType"));
    SelUserType_->setAccessibleName(QStringLiteral("用户类型"));
    // The data value -1 means no type filter in FilterConditions. Every later entry carries its
    // type index, so entry 1 carries 0.
    SelUserType_->addItem(QStringLiteral("不限"), -1);
    for (std::size_t i = 0; i < orvanta::UserTypeNames.size(); ++i)
        SelUserType_->addItem(UserTypeName(i), static_cast<int>(i));
    label->setBuddy(SelUserType_);
    // Finds the action that follows the search button's widget. If the button is missing or last,
    // before stays null and both widgets are appended at the end of the bar.
    QAction* before = nullptr;
    const QList<QAction*> bar = TopBar()->actions();
    for (int i = 0; i + 1 < bar.size(); ++i)
        if (TopBar()->widgetForAction(bar[i]) == findChild<QPushButton*>(QStringLiteral("btnSearch")))
            before = bar[i + 1];
    TopBar()->insertWidget(before, label);
    TopBar()->insertWidget(before, SelUserType_);
    // A new type choice searches again, and the search picks up the choice through
    // FilterConditions.
    connect(SelUserType_, &QComboBox::currentIndexChanged, this, [this] { Search(); });

    PasswordAction_ = MakeAction("acUserPassword", "设置密码", "F6",
                                 ThemeIcon("dialog-password", QStyle::SP_DialogApplyButton));
    ItemsAction_ = MakeAction("acUserItems", "评分项目", "F7",
                              ThemeIcon("view-list-details", QStyle::SP_FileDialogListView));
    ClassesAction_ =
        MakeAction("acUserClasses", "授权班级", "F8", ThemeIcon("view-list-tree", QStyle::SP_DirIcon));
    connect(PasswordAction_, &QAction::triggered, this, &TUserEditor::SetPassword);
    // The false and true arguments pick the scoring-item list or the class list in EditRights.
    connect(ItemsAction_, &QAction::triggered, this, [this] { EditRights(CurrentRow(), false); });
    connect(ClassesAction_, &QAction::triggered, this, [this] { EditRights(CurrentRow(), true); });
    // A pending hash belongs to the row being inserted: once no row is being edited it has no owner.
    connect(&Model(), &TDatasetModel::StateChanged, this, [this] {
        // Posting or cancelling the inserted row leaves no editing row, so its unused hash is
        // zeroed here.
        if (Model().EditingRow() < 0) DropPendingHash();
    });
    // Reads the lists now, so the display hook has names before the first OpenData.
    ReadChoices();
}

// Zeroes a hash that was never posted before the editor goes away.
TUserEditor::~TUserEditor() { DropPendingHash(); }

QAction* TUserEditor::MakeAction(const char* name, const char* text, const char* shortcut,
                                 const QIcon& icon) {
    auto* action = new QAction(icon, QString::fromUtf8(text), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    AddEditorAction(action);
    return action;
}

void TUserEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    // CreateDate is typed as a date-time so that NewRecord can store the current moment in it.
    if (IsField(field, "CreateDate")) field.Type = orvanta::TFieldType::DateTime;
    for (const TFieldSize& size : kFieldSizes) SizeText(field, size.Field, size.Size);
}

QString TUserEditor::BaseSelect() const {
    // What the operator keeps of an account; the rest is the owner's profile and the site's bookkeeping,
    // and the password is never read.
    return QStringLiteral(
        "select "
        "UserID,Username,Name,UserType,Sex,Duty,Phone,EMail,QQ,Note,KeyWord,ItemList,ClassList,CreateDate "
        "from User");
}

QStringList TUserEditor::KeywordColumns() const {
    return {QStringLiteral("Username"), QStringLiteral("Name"), QStringLiteral("Duty"),
            QStringLiteral("Note"), QStringLiteral("KeyWord")};
}

QString TUserEditor::OrderBy() const { return QStringLiteral("order by UserID"); }

// Builds the type condition for the search.
QStringList TUserEditor::FilterConditions() const {
    // Gives no condition while the combo box is missing or set to 不限. For example, the third entry
    // carries type 1 and yields "UserType=1".
    const int type = SelUserType_ ? SelUserType_->currentData().toInt() : -1;
    if (type < 0) return {};
    return {QStringLiteral("UserType=%1").arg(type)};
}

// Each entry holds four tab-separated parts for ParseColumnSpec: the field, a width, the caption
// and a flag letter.
QStringList TUserEditor::ColumnSpec() const {
    return {QStringLiteral("UserID\t4\tID\tT"),
            QStringLiteral("Username\t12\t用户名\tF"),
            QStringLiteral("Name\t10\t姓名\tF"),
            QStringLiteral("UserType\t8\t用户类型\tF"),
            QStringLiteral("Sex\t4\t性别\tF"),
            QStringLiteral("Duty\t10\t职务\tF"),
            QStringLiteral("Phone\t11\t电话\tF"),
            QStringLiteral("EMail\t14\t邮件\tF"),
            QStringLiteral("QQ\t10\t即时通讯号\tF"),
            QStringLiteral("Note\t12\t备注\tF"),
            QStringLiteral("KeyWord\t8\t关键词\tF"),
            QStringLiteral("ItemList\t22\t评分项目●\tT"),
            QStringLiteral("ClassList\t26\t授权班级●\tT")};
}

// The UserType column is edited through the custom editor bound to the lstUserType lookup.
QStringList TUserEditor::ControlSpec() const { return {QStringLiteral("UserType;CustomEdit;lstUserType;T")}; }

void TUserEditor::NewRecord(int row) {
    // A hash typed for an earlier, abandoned insert must not carry over to this row.
    DropPendingHash();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QTime time = now.time();
    (void)SetField(row, "UserType",
                   orvanta::TQueryValue::Integer(static_cast<int>(orvanta::TUserType::Teacher)));
    (void)SetField(row, "Sex", orvanta::TQueryValue::Text("男"));
    (void)SetField(
        row, "CreateDate",
        orvanta::TQueryValue::DateTime(
            orvanta::TDate(day.year(), static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day())),
            time.hour(), time.minute(), time.second(), time.msec()));
    // The new user's password is asked for at once, after the grid has settled on the new row.
    const long long key = Model().RowKey(row);
    // The zero-delay timer runs after the current event finishes. The check then makes sure the
    // same row is still being inserted, in case the insert was cancelled or replaced meanwhile.
    QTimer::singleShot(0, this, [this, key] {
        if (!Model().IsInserting() || Model().RowKey(Model().EditingRow()) != key) return;
        AskPassword({}, [this, key](std::string hash) {
            // Hashing finishes later, so the row is checked again before the hash is kept for it.
            if (Model().IsInserting() && Model().RowKey(Model().EditingRow()) == key)
                PendingHash_ = TPendingHash{key, std::move(hash)};
        });
    });
}

orvanta::TRowVerdict TUserEditor::BeforePost(orvanta::TEditedRow& row) {
    // The shared user checks run first, and any verdict they return stops the post before the
    // checks here.
    if (orvanta::TRowVerdict verdict = orvanta::CheckUserPost(Database(), row)) return verdict;
    // The two values the site's own profile page offers; an emptied cell takes the column's default.
    const std::string sex = row.Text("Sex");
    // An emptied cell is set to 男. Any other text than 男 or 女 rejects the post.
    if (sex.empty()) row.Set("Sex", orvanta::TQueryValue::Text("男"));
    if (!sex.empty() && sex != "男" && sex != "女") return std::string("性别只能填“男”或“女”。");
    const long long key = row.Integer("UserID");
    // A pending hash counts only for the row whose key it was stored under.
    const bool hashed = PendingHash_ && PendingHash_->RowKey == key;
    // An insert without a hash is refused. Updates to stored rows never need one, because their
    // passwords change only through SetPassword.
    if (Model().IsInserting() && !hashed)
        return std::string("新用户必须先设置密码：请按“设置密码”（F6），输入两次新密码。");
    if (hashed) {
        // The hash is moved into the insert and the pending copy is cleared, so it can reach no
        // second row.
        row.Set("Password", orvanta::TQueryValue::Text(std::move(PendingHash_->Hash)));
        PendingHash_.reset();
    }
    return std::nullopt;
}

orvanta::TRowVerdict TUserEditor::BeforeDelete(const orvanta::TEditedRow& row) {
    return orvanta::CheckUserDelete(Database(), row);
}

void TUserEditor::CellDoubleClicked(int row, int column) {
    // Guards against a double-click outside the column list, for example a header column index of
    // -1.
    if (column < 0 || column >= static_cast<int>(Model().Columns().size())) return;
    const QString& field = Model().Columns()[column].Field;
    if (field.compare(QLatin1String(kItemList), Qt::CaseInsensitive) == 0) EditRights(row, false);
    if (field.compare(QLatin1String(kClassList), Qt::CaseInsensitive) == 0) EditRights(row, true);
}

void TUserEditor::UpdateOwnActions() {
    // All three actions need an open, writable dataset with a current row.
    const bool usable = Model().IsOpen() && !Model().IsReadOnly() && CurrentRow() >= 0;
    for (QAction* action : {PasswordAction_, ItemsAction_, ClassesAction_})
        if (action) action->setEnabled(usable);
}

void TUserEditor::OpenData(bool readOnly) {
    // Reads the lists before the base opens the data, so the grid shows current names.
    ReadChoices();
    TTableEditor::OpenData(readOnly);
}

void TUserEditor::ReloadLookups() {
    // The categories and classes may have changed in their editors; the grid shows their new names.
    ReadChoices();
    TTableEditor::ReloadLookups();
}

void TUserEditor::ReadChoices() {
    // Dereferences the list pointers that Lists() returns.
    Categories_ = orvanta::CategoryChoices(*Lists().Categories.Get());
    Classes_ = orvanta::ClassChoices(*Lists().Grades.Get(), *Lists().Classes.Get());
}

// Searches every row for the key and returns -1 once the row is gone, for instance after a reload.
int TUserEditor::RowOfKey(long long key) {
    for (int row = 0; row < Model().rowCount(); ++row)
        if (Model().RowKey(row) == key) return row;
    return -1;
}

void TUserEditor::DropPendingHash() {
    if (!PendingHash_) return;
    // The characters are zeroed before the string is released, so the hash does not linger in
    // freed memory.
    std::fill(PendingHash_->Hash.begin(), PendingHash_->Hash.end(), '\0');
    PendingHash_.reset();
}

void TUserEditor::AskPassword(const QString& userName, std::function<void(std::string)> done) {
    std::string password;
    {
        // The dialog lives in its own scope so it is closed before the slow hashing starts. A
        // cancel returns without ever calling done.
        TPasswordDialog dialog(userName, this);
        if (dialog.exec() != QDialog::Accepted) return;
        password = dialog.TakePassword();
    }
    // argon2id takes a good part of a second: the window waits with the busy cursor, the UI stays drawn.
    RunBusy<std::string>(
        window(),
        [password = std::move(password)]() mutable {
            std::string hash = orvanta::HashPassword(password);
            // The typed password is zeroed once it has been hashed.
            std::fill(password.begin(), password.end(), '\0');
            return hash;
        },
        [this, done = std::move(done)](std::optional<std::string> hash) {
            // No value means the hashing failed: the user is told, and done is not called, so
            // nothing is stored.
            if (!hash) {
                RejectWithMessage(QStringLiteral("密码未能加密保存，请稍后再试。"));
                return;
            }
            done(std::move(*hash));
        });
}

void TUserEditor::SetPassword() {
    const int row = CurrentRow();
    if (row < 0 || Model().IsReadOnly()) return;
    const long long key = Model().RowKey(row);
    // A negative key marks a row that is not yet in the database.
    if (key < 0) {
        // Not yet in the database: the hash goes with the row's insert when it posts.
        if (Model().EditingRow() != row) {
            // Another row being edited is posted first. The row is then found again by key,
            // because the post may have reloaded the grid, and it is put into edit mode.
            if (!PostEditing()) return;
            const int again = RowOfKey(key);
            if (again < 0 || !Model().BeginEdit(again)) return;
        }
        AskPassword({}, [this, key](std::string hash) {
            // The hash is kept only if that same row is still being edited when hashing ends.
            const int editing = Model().EditingRow();
            if (editing >= 0 && Model().RowKey(editing) == key)
                PendingHash_ = TPendingHash{key, std::move(hash)};
        });
        return;
    }
    const QString userName = QString::fromStdString(Model().Row(row).Text("Username"));
    AskPassword(userName, [this, key, userName](std::string hash) {
        bool stored = false;
        try {
            // The key is narrowed to int for the database call. An exception leaves the old
            // password in place.
            stored = orvanta::ResetUserPassword(Database(), static_cast<int>(key), hash);
        } catch (const std::exception& error) {
            RejectWithMessage(
                QStringLiteral("保存失败，密码尚未修改：%1").arg(QString::fromStdString(error.what())));
            return;
        }
        // The hash is zeroed only after the attempt, whether it was stored or not.
        std::fill(hash.begin(), hash.end(), '\0');
        // A false result means no row had that UserID any more.
        if (!stored) {
            RejectWithMessage(QStringLiteral("该用户已被删除，密码未保存。"));
            return;
        }
        // Whoever signed in with the old password is signed out, as after a change on the site.
        if (State().Server) (void)State().Server->Sessions().RemoveOtherSessionsOf(std::to_string(key), {});
        QMessageBox::information(this, QString::fromUtf8(kProgramTitle),
                                 QStringLiteral("用户“%1”的密码已修改。").arg(userName));
    });
}

void TUserEditor::EditRights(int row, bool classes) {
    // Does nothing without a row, or when the data is read-only or closed.
    if (row < 0 || Model().IsReadOnly() || !Model().IsOpen()) return;
    const long long key = Model().RowKey(row);
    // An edit in progress on a different row must post first; if it fails, the dialog is not
    // shown.
    if (Model().EditingRow() >= 0 && Model().EditingRow() != row && !PostEditing()) return;
    const char* field = classes ? kClassList : kItemList;
    // Parses the column's stored id list, split by kListSeparator, to tick the ids already
    // granted.
    const orvanta::TIntList held(Model().Row(row).Text(field), false, orvanta::kListSeparator);
    TCheckListDialog dialog(classes ? QStringLiteral("授权班级") : QStringLiteral("评分项目"),
                            classes ? Classes_ : Categories_, held.Items(), this);
    dialog.setObjectName(classes ? QStringLiteral("dlgUserClasses") : QStringLiteral("dlgUserItems"));
    if (dialog.exec() != QDialog::Accepted) return;
    // A post of another row may have read the grid again meanwhile: the row is found by its key.
    const int target = RowOfKey(key);
    if (target < 0) return;
    const std::string text = orvanta::RightsListText(dialog.TickedIds());
    // An empty selection stores a null value rather than empty text.
    if (!SetField(target, field, text.empty() ? orvanta::TQueryValue() : orvanta::TQueryValue::Text(text)))
        return;
    // Re-selects the edited row. std::max keeps the column at 0 when there is no current index,
    // whose column is -1.
    Grid()->setCurrentIndex(Model().index(target, std::max(0, Grid()->currentIndex().column())));
}

}  // namespace orvanta::console
