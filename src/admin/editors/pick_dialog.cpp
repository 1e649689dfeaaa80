/*
 * Lets the user pick one teacher or one student from the User table. TUserPickList is a
 * TTableEditor that lists only the users of one TUserType and reports a double-clicked row through
 * OnPick. TPickDialog wraps it with 选定 and 关闭 buttons and sends double-clicks, Enter on the grid
 * and 选定 to Pick. After opening the data it makes the row of the current key current. Pick stores
 * the row's key and Username text, then accepts when a key is held and rejects otherwise.
 */
#include "admin/editors/pick_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

#include "admin/editors/dataset_model.h"
#include "admin/editors/table_editor.h"
#include "school/user_accounts.h"

namespace orvanta::console {

// The users of one type, read-only: the dialog's table.
// Thread-safety: as TTableEditor.
class TUserPickList : public TTableEditor {
public:
    TUserPickList(orvanta::TServiceState& state, orvanta::TUserType type, const QString& caption)
        : TTableEditor(state, caption), Type_(type) {
        Grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
        ApplyMode();
    }
    std::function<void(int row)> OnPick;

protected:
    void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) override {
        TTableEditor::InitField(column, field);
        const QString name = QString::fromStdString(field.Name);
        for (const char* wide : {"Name", "Duty", "EMail", "Phone", "QQ"})
            if (name.compare(QLatin1String(wide), Qt::CaseInsensitive) == 0) field.Size = 40;
        if (name.compare(QLatin1String("Note"), Qt::CaseInsensitive) == 0) field.Size = 255;
    }
    QString BaseSelect() const override {
        return QStringLiteral("select UserID,Username,Name,Duty,EMail,Phone,QQ,Note from User");
    }
    QStringList FilterConditions() const override {
        // Only users of this list's type are listed, e.g. only the teachers when a head teacher is
        // picked.
        return {QStringLiteral("UserType=%1").arg(static_cast<int>(Type_))};
    }
    QStringList KeywordColumns() const override {
        return {QStringLiteral("KeyWord"), QStringLiteral("Name"), QStringLiteral("Duty"),
                QStringLiteral("Note")};
    }
    QString OrderBy() const override {
        return QStringLiteral("order by KeyWord,Name COLLATE chinese_asc,UserId");
    }
    QStringList ColumnSpec() const override {
        return {QStringLiteral("UserID\t4\tID\tT"),   QStringLiteral("Username\t10\t用户名\tF"),
                QStringLiteral("Name\t8\t姓名\tT"),   QStringLiteral("Duty\t20\t职务\tT"),
                QStringLiteral("Phone\t20\t电话\tT"), QStringLiteral("QQ\t20\t即时通讯号\tT"),
                QStringLiteral("EMail\t20\t邮件\tT"), QStringLiteral("Note\t40\t备注\tT")};
    }
    // The column is ignored: a double-click anywhere on a row picks that row, and nothing happens
    // while OnPick is unset.
    void CellDoubleClicked(int row, int column) override {
        (void)column;
        if (OnPick) OnPick(row);
    }

private:
    orvanta::TUserType Type_;
};

TPickDialog::TPickDialog(orvanta::TServiceState& state, TPickKind kind, long long currentKey, QWidget* parent)
    : QDialog(parent) {
    const bool master = kind == TPickKind::Master;
    const QString title = master ? QStringLiteral("选择班主任") : QStringLiteral("选择班长");
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);

    List_ =
        new TUserPickList(state, master ? orvanta::TUserType::Teacher : orvanta::TUserType::Student, title);
    List_->OnPick = [this](int row) { Pick(row); };
    // Enter on a row picks it as a double-click does (the keyword box's Enter searches and stays).
    connect(List_->Grid(), &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid()) Pick(index.row());
    });

    auto* buttons = new QDialogButtonBox;
    QPushButton* choose = buttons->addButton(QStringLiteral("选定"), QDialogButtonBox::AcceptRole);
    choose->setObjectName(QStringLiteral("btnPick"));
    choose->setAccessibleName(QStringLiteral("选定"));
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAccessibleName(QStringLiteral("关闭"));
    // Neither button is default or auto-default, so Enter in the grid reaches its activated signal
    // instead of pressing a button.
    for (QPushButton* button : {choose, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // A row outside the model's rows picks nothing, and Pick then rejects the dialog.
    connect(choose, &QPushButton::clicked, this, [this] { Pick(List_->CurrentRow()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(List_, 1);
    layout->addWidget(buttons);
    resize(900, 480);

    List_->OpenData(true);
    // The current head teacher or monitor is the current row; without one no row is, so that Enter or
    // 选定 picks nobody by accident.
    QTableView* grid = List_->Grid();
    grid->selectionModel()->clear();
    if (currentKey > 0) {
        TDatasetModel& model = List_->Model();
        // Rows may arrive in batches. When the search reaches the end of what is loaded, it
        // fetches more, and it stops when nothing more can be fetched or a fetch adds no rows. A
        // key not listed leaves no current row.
        for (int row = 0;; ++row) {
            if (row >= model.rowCount()) {
                if (!model.canFetchMore({})) break;
                model.fetchMore({});
                if (row >= model.rowCount()) break;
            }
            if (model.RowKey(row) == currentKey) {
                grid->setCurrentIndex(model.index(row, 0));
                grid->scrollTo(model.index(row, 0));
                break;
            }
        }
    }
    grid->setFocus();
}

TPickDialog::~TPickDialog() = default;

TTableEditor& TPickDialog::List() { return *List_; }

void TPickDialog::Pick(int row) {
    TDatasetModel& model = List_->Model();
    // A row outside the model or with a key of 0 or less leaves any earlier pick as it is. Column
    // 1 is Username, the second column of the select.
    if (row >= 0 && row < model.rowCount() && model.RowKey(row) > 0) {
        PickedID_ = model.RowKey(row);
        PickedText_ = model.data(model.index(row, 1), Qt::DisplayRole).toString();
    }
    // Picked or not, the dialog has done its part.
    if (PickedID_ > 0) {
        accept();
    } else {
        reject();
    }
}

}  // namespace orvanta::console
