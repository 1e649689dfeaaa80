/*
 * Builds the master-data editor form: a keyword tool bar, a grid bound to a dataset model with a
 * hidden detail panel below it, and a navigator bar whose actions are mirrored by the grid's
 * right-click menu. Search builds a SELECT from the derived editor's base select, filters, keyword
 * columns and order, hands it to the dataset and reopens the model. Every navigator button and
 * menu item goes through RunAction, and UpdateActions then recomputes what is enabled from the
 * model's open, read-only, pending and fetch state. Edits go through PostEditing, which commits
 * the open cell editor and runs BeforePost, and then through ApplyChanges, which writes and
 * reopens on the same key. New rows get negative provisional keys counted down in TempKey_, which
 * is reset to 0 once the model is read again.
 */
#include "admin/editors/table_editor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/console_icons.h"
#include "admin/console_texts.h"
#include "admin/editors/cell_delegate.h"
#include "admin/editors/dataset_model.h"
#include "admin/editors/lookup_list.h"
#include "storage/sqlite_db.h"
#include "web/service_state.h"

namespace orvanta::console {

namespace {

// The navigator: action name, caption, theme icon, stand-in, shortcut.
struct TNavigatorEntry {
    const char* Name;
    const char* Caption;
    const char* Icon;
    QStyle::StandardPixmap Fallback;
    const char* Shortcut;
};

// Entry order is the left-to-right order of the navigator's buttons and of NavigatorActionNames.
// Each Name keys Actions_ and Buttons_; its first two characters are replaced by "nav" for the
// button's object name, so "acDBadminFirst" gives "navDBadminFirst".
constexpr TNavigatorEntry kNavigator[] = {
    {"acDBadminFirst", "首页", "go-first", QStyle::SP_MediaSkipBackward, "Ctrl+Home"},
    {"acDBadminPriorPage", "上一页", "go-previous-view-page", QStyle::SP_MediaSeekBackward, "Ctrl+PgUp"},
    {"acDBadminPrior", "上一条", "go-previous", QStyle::SP_ArrowUp, "Ctrl+Up"},
    {"acDBadminNext", "下一条", "go-next", QStyle::SP_ArrowDown, "Ctrl+Down"},
    {"acDBadminNextPage", "下一页", "go-next-view-page", QStyle::SP_MediaSeekForward, "Ctrl+PgDown"},
    {"acDBadminLast", "末页", "go-last", QStyle::SP_MediaSkipForward, "Ctrl+End"},
    {"acDBadminInsert", "新增", "list-add", QStyle::SP_FileDialogNewFolder, "Ctrl+N"},
    {"acDBadminDelete", "删除", "list-remove", QStyle::SP_TrashIcon, "Ctrl+Del"},
    {"acDBadminEdit", "编辑", "document-edit", QStyle::SP_FileDialogContentsView, "F2"},
    {"acDBadminPost", "提交", "document-save", QStyle::SP_DialogSaveButton, "Ctrl+S"},
    {"acDBadminCancel", "取消", "edit-undo", QStyle::SP_DialogCancelButton, "Ctrl+Z"},
    {"acDBadminRefresh", "更新", "view-refresh", QStyle::SP_BrowserReload, "F5"},
};

// The right-click menu of the grid, in its order.
constexpr const char* kMenuActions[] = {"acDBadminPost",     "acDBadminCancel", "acDBadminPriorPage",
                                        "acDBadminNextPage", "acDBadminInsert", "acDBadminDelete",
                                        "acDBadminEdit",     "acDBadminRefresh"};

// Header background while the grid is editable; read mode goes back to the application palette's
// button colour.
const QColor kEditableTitleColour(0xEC, 0xF0, 0xFF);

// Empties the keyword box on a double-click (which searches again and shows every row).
class TClearOnDoubleClick : public QObject {
public:
    using QObject::QObject;
    // The event is never consumed, so the box still handles the double-click itself. Clearing
    // emits textChanged, which searches only when State_.LiveSearch is set.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick)
            if (auto* box = qobject_cast<QLineEdit*>(watched)) box->clear();
        return QObject::eventFilter(watched, event);
    }
};

// The Delete key on a cell (not being typed into) empties it, the only way to clear a date or a number.
class TClearCellOnDelete : public QObject {
public:
    // Parented to the grid, so the grid owns and deletes the filter.
    TClearCellOnDelete(QTableView* grid) : QObject(grid), Grid_(grid) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {  // a cell being typed into has the keys itself
            auto* key = static_cast<QKeyEvent*>(event);
            const QModelIndex index = Grid_->currentIndex();
            // Only a plain Delete counts: Shift+Delete or Ctrl+Delete falls through, and Ctrl+Del
            // reaches the navigator's delete action instead. Returning true keeps the key from the
            // grid.
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && index.isValid() &&
                (index.flags() & Qt::ItemIsEditable)) {
                Grid_->model()->setData(index, QVariant(), Qt::EditRole);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* Grid_;
};

// A button of the navigator bar for action: caption under the icon, the shortcut in its tip.
QToolButton* NavigatorButton(QAction* action, const QString& objectName) {
    // setDefaultAction ties the button's text, icon and enabled state to the action, so
    // UpdateActions only needs to touch the action.
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumSize(50, 40);
    button->setAutoRaise(true);
    button->setAccessibleName(action->text());
    // For an action with text "X" and shortcut Ctrl+S the tip reads "X (Ctrl+S)", with the
    // shortcut in the platform's native notation.
    button->setToolTip(action->text() + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                       QStringLiteral(")"));
    return button;
}

}  // namespace

// Built once, on the first call, from kNavigator. SetReadMode uses it to tell navigator buttons
// apart from buttons added by AddEditorAction.
const QStringList& TTableEditor::NavigatorActionNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const TNavigatorEntry& entry : kNavigator) list << QString::fromLatin1(entry.Name);
        return list;
    }();
    return names;
}

// Order matters: the model needs Dataset_, BuildContextMenu looks up actions that BuildNavigator
// creates, and SetReadMode indexes Buttons_, so all three must run before it.
TTableEditor::TTableEditor(orvanta::TServiceState& state, const QString& caption, QWidget* parent)
    : QWidget(parent), State_(state), Caption_(caption) {
    setAccessibleName(caption);
    Dataset_ = std::make_unique<orvanta::TQueryDataset>(*state.MainDb);
    // The lambda calls InitField virtually when the hook fires, so once construction has finished
    // a derived editor's override applies.
    Dataset_->SetInitFieldHook(
        [this](const orvanta::TQueryColumn& column, orvanta::TQueryField& field) { InitField(column, field); });
    Model_ = new TDatasetModel(*Dataset_, this);
    Delegate_ = new TCellDelegate(*Model_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildTopBar();
    layout->addWidget(TopBar_);

    Grid_ = new QTableView;
    Grid_->setObjectName(QStringLiteral("DBGrid"));
    Grid_->setAccessibleName(caption);
    Grid_->setModel(Model_);
    Grid_->setItemDelegate(Delegate_);
    Grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    Grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Grid_->horizontalHeader()->setHighlightSections(false);
    // This row height is also the page size unit of the page actions in RunAction.
    Grid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 10);
    Grid_->verticalHeader()->setMinimumWidth(24);
    Grid_->setAlternatingRowColors(false);
    // The request is handled in BuildContextMenu, which pops up GridMenu_.
    Grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid_->horizontalHeader()->setAccessibleName(QStringLiteral("列标题"));
    Grid_->verticalHeader()->setAccessibleName(QStringLiteral("行状态"));
    Grid_->setCornerButtonEnabled(false);
    if (auto* corner = Grid_->findChild<QAbstractButton*>()) corner->setAccessibleName(QStringLiteral("表格左上角"));
    Grid_->installEventFilter(new TClearCellOnDelete(Grid_));
    // The selection model exists only after setModel, so this connection has to come after it.
    connect(Grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TTableEditor::OnCurrentChanged);
    connect(Grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) CellDoubleClicked(index.row(), index.column());
    });
    connect(Model_, &TDatasetModel::StateChanged, this, &TTableEditor::UpdateActions);

    DetailBox_ = new QGroupBox;
    DetailBox_->setObjectName(QStringLiteral("gbBottom"));
    auto* detailLayout = new QVBoxLayout(DetailBox_);
    detailLayout->setContentsMargins(4, 4, 4, 4);
    DetailMemo_ = new QPlainTextEdit;
    DetailMemo_->setObjectName(QStringLiteral("memDetail"));
    DetailMemo_->setReadOnly(true);
    DetailMemo_->setFrameShape(QFrame::NoFrame);
    DetailMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DetailMemo_->setAccessibleName(QStringLiteral("详细信息"));
    detailLayout->addWidget(DetailMemo_);
    Splitter_ = new QSplitter(Qt::Vertical);
    Splitter_->setObjectName(QStringLiteral("PanelMain"));
    Splitter_->addWidget(Grid_);
    Splitter_->addWidget(DetailBox_);
    // Extra height goes to the grid while the detail box keeps its size. The box stays hidden
    // until ShowDetailPanel.
    Splitter_->setStretchFactor(0, 1);
    Splitter_->setStretchFactor(1, 0);
    Splitter_->setChildrenCollapsible(false);
    DetailBox_->hide();
    layout->addWidget(Splitter_, 1);

    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("Panel"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 2, 4, 2);
    BuildNavigator(bottomLayout);
    layout->addWidget(bottom);
    BuildContextMenu();
    // Starts in edit mode, matching BtnEditMode_ being checked in BuildTopBar.
    SetReadMode(false);
    UpdateActions();
}

TTableEditor::~TTableEditor() = default;

void TTableEditor::BuildTopBar() {
    TopBar_ = new QToolBar;
    NameOverflowButton(TopBar_);
    TopBar_->setObjectName(QStringLiteral("tbTop"));
    TopBar_->setAccessibleName(QStringLiteral("查询工具栏"));
    TopBar_->setMovable(false);
    auto* label = new QLabel(QStringLiteral("关键词"));
    label->setObjectName(QStringLiteral("lblSearch"));
    label->setContentsMargins(6, 0, 4, 0);
    TxtSearch_ = new QLineEdit;
    TxtSearch_->setObjectName(QStringLiteral("txtSearch"));
    TxtSearch_->setAccessibleName(QStringLiteral("关键词"));
    TxtSearch_->setClearButtonEnabled(true);
    TxtSearch_->setMaximumWidth(260);
    TxtSearch_->installEventFilter(new TClearOnDoubleClick(TxtSearch_));
    label->setBuddy(TxtSearch_);
    // Without live search, a search runs only on Enter or the search button.
    connect(TxtSearch_, &QLineEdit::textChanged, this, [this] {
        if (State_.LiveSearch) Search();
    });
    connect(TxtSearch_, &QLineEdit::returnPressed, this, &TTableEditor::Search);
    BtnSearch_ = new QPushButton(QStringLiteral("开始查询"));
    BtnSearch_->setObjectName(QStringLiteral("btnSearch"));
    BtnSearch_->setAccessibleName(QStringLiteral("开始查询"));
    connect(BtnSearch_, &QPushButton::clicked, this, &TTableEditor::Search);
    TopBar_->addWidget(label);
    TopBar_->addWidget(TxtSearch_);
    TopBar_->addWidget(BtnSearch_);

    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TopBar_->addWidget(spacer);
    BtnEditMode_ = new QToolButton;
    BtnEditMode_->setObjectName(QStringLiteral("btnEditMode"));
    BtnReadMode_ = new QToolButton;
    BtnReadMode_->setObjectName(QStringLiteral("btnReadMode"));
    // Both buttons end up as children of the tool bar, so auto-exclusive makes exactly one of them
    // checked.
    const struct {
        QToolButton* Button;
        const char* Text;
        const char* Icon;
        QStyle::StandardPixmap Fallback;
        bool ReadMode;
    } modes[] = {{BtnEditMode_, "编辑模式", "document-edit", QStyle::SP_FileDialogDetailedView, false},
                 {BtnReadMode_, "阅读模式", "document-preview", QStyle::SP_FileDialogInfoView, true}};
    for (const auto& mode : modes) {
        mode.Button->setCheckable(true);
        mode.Button->setAutoExclusive(true);
        mode.Button->setText(QString::fromUtf8(mode.Text));
        mode.Button->setToolTip(QString::fromUtf8(mode.Text));
        mode.Button->setAccessibleName(QString::fromUtf8(mode.Text));
        mode.Button->setIcon(ThemeIcon(mode.Icon, mode.Fallback));
        mode.Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The flag is copied so that the lambda does not refer to the local modes array, which
        // ends with this method.
        const bool readMode = mode.ReadMode;
        connect(mode.Button, &QToolButton::clicked, this, [this, readMode] { SwitchMode(readMode); });
    }
    BtnEditMode_->setChecked(true);
    // The returned actions are what SetModeButtonsVisible toggles. A widget inside a QToolBar is
    // hidden through its action, not through the widget itself.
    EditModeAction_ = TopBar_->addWidget(BtnEditMode_);
    ReadModeAction_ = TopBar_->addWidget(BtnReadMode_);
    SetModeButtonsVisible(false);
}

// The stretches on both sides centre the buttons. NavigatorLayout_ is kept so that AddEditorAction
// can insert its buttons before the closing stretch.
void TTableEditor::BuildNavigator(QHBoxLayout* layout) {
    NavigatorLayout_ = layout;
    layout->addStretch(1);
    for (const TNavigatorEntry& entry : kNavigator) {
        auto* action = new QAction(ThemeIcon(entry.Icon, entry.Fallback), QString::fromUtf8(entry.Caption), this);
        action->setObjectName(QString::fromLatin1(entry.Name));
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.Shortcut)));
        // The shortcuts fire only while the focus is inside this editor, so several editors in one
        // window do not clash.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        Actions_[action->objectName()] = action;
        QToolButton* button = NavigatorButton(action, QStringLiteral("nav") + action->objectName().mid(2));
        Buttons_[action->objectName()] = button;
        layout->addWidget(button);
        const QString name = action->objectName();
        connect(action, &QAction::triggered, this, [this, name] { RunAction(name); });
    }
    layout->addStretch(1);
}

void TTableEditor::BuildContextMenu() {
    GridMenu_ = new QMenu(this);
    GridMenu_->setObjectName(QStringLiteral("mnuDBAdmin"));
    GridMenu_->setAccessibleName(QStringLiteral("表格菜单"));
    // The menu has items of its own: hiding an item must not disable the navigator's action (a hidden
    // action cannot be enabled again).
    for (const char* name : kMenuActions) {
        // Every name in kMenuActions exists in kNavigator, so this lookup never returns null here.
        QAction* source = NavigatorAction(QString::fromLatin1(name));
        QAction* item = GridMenu_->addAction(source->icon(), source->text());
        item->setObjectName(QStringLiteral("mnu") + source->objectName().mid(2));
        item->setShortcut(source->shortcut());
        const QString actionName = source->objectName();
        connect(item, &QAction::triggered, this, [this, actionName] { RunAction(actionName); });
        MenuItems_[actionName] = item;
    }
    connect(Grid_, &QTableView::customContextMenuRequested, this, [this](const QPoint& point) {
        // The point arrives in viewport coordinates, so it is mapped from the viewport rather than
        // from the grid.
        GridMenu_->popup(Grid_->viewport()->mapToGlobal(point));
    });
}

// Needs NavigatorLayout_ and GridMenu_, so a derived editor may call it only after this
// constructor has run. The editor takes ownership of the action, and its menu item triggers the
// action itself rather than RunAction.
void TTableEditor::AddEditorAction(QAction* action) {
    action->setParent(this);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    QToolButton* button = NavigatorButton(action, QStringLiteral("btn") + action->objectName().mid(2));
    Actions_[action->objectName()] = action;
    Buttons_[action->objectName()] = button;
    // count() - 1 is the index of the closing stretch, so each added button lands after those
    // before it.
    NavigatorLayout_->insertWidget(NavigatorLayout_->count() - 1, button);  // before the closing stretch
    // An item of its own in the menu, shown while the action can run (as the navigator's items are).
    QAction* item = GridMenu_->addAction(action->icon(), action->text());
    item->setObjectName(QStringLiteral("mnu") + action->objectName().mid(2));
    item->setShortcut(action->shortcut());
    connect(item, &QAction::triggered, action, &QAction::trigger);
    MenuItems_[action->objectName()] = item;
    // Matches the mode at the time of adding; later SetReadMode calls toggle it with the others.
    // UpdateActions then shows the menu item only if UpdateOwnActions left the action enabled.
    button->setVisible(!Model_->IsReadOnly());
    UpdateActions();
}

QAction* TTableEditor::NavigatorAction(const QString& name) const {
    auto found = Actions_.find(name);
    return found == Actions_.end() ? nullptr : found->second;
}

orvanta::TDBOrvanta& TTableEditor::Database() { return *State_.MainDb; }

const orvanta::TDomainLists& TTableEditor::Lists() { return State_.Lists; }

// The reference is taken before the move empties list. Adding under an existing control name
// replaces and destroys the earlier list. The model gets a fresh map of raw pointers each time,
// and those pointers stay valid because Lookups_ owns the lists.
TLookupList& TTableEditor::AddLookup(const QString& control, std::unique_ptr<TLookupList> list) {
    TLookupList& added = *list;
    Lookups_[control] = std::move(list);
    std::map<QString, const TLookupList*> lists;
    for (const auto& [name, each] : Lookups_) lists[name] = each.get();
    Model_->SetLookups(std::move(lists));
    return added;
}

void TTableEditor::ReloadLookups() {
    for (auto& [name, list] : Lookups_) {
        try {
            // Each list reloads on its own: a failing one shows its message and the rest still
            // reload.
            list->Reload();
        } catch (const orvanta::ESQLite3& error) {
            QMessageBox::critical(this, QString::fromUtf8(kProgramTitle), QString::fromStdString(error.what()));
        }
    }
    // Repaints every cell so shown lookup texts follow the reloaded lists. It is skipped when the
    // grid is empty, because index(-1, …) would be invalid.
    if (Model_->rowCount() > 0)
        emit Model_->dataChanged(Model_->index(0, 0), Model_->index(Model_->rowCount() - 1, Model_->columnCount() - 1));
}

bool TTableEditor::SetField(int row, std::string_view field, const orvanta::TQueryValue& value) {
    return Model_->SetFieldValue(row, field, value);
}

void TTableEditor::RejectWithMessage(const QString& text) {
    QMessageBox::warning(this, QString::fromUtf8(kProgramTitle), text, QMessageBox::Ok);
}

bool TTableEditor::Confirm(const QString& text) {
    return QMessageBox::question(this, QString::fromUtf8(kProgramTitle), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TTableEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    (void)column;
    // Rows are found by their key alone, the first column of every editor's result.
    if (field.Column == 0) field.InKey = true;
}

void TTableEditor::OpenData(bool readOnly) {
    // A read-only opening (the pick dialog) hides the editing buttons as read mode does.
    SetReadMode(readOnly || ReadMode_);
    Search();
}

int TTableEditor::CurrentRow() const {
    const QModelIndex current = Grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The open cell editor is committed first so that text still being typed counts as a pending
// change. With the model closed or nothing pending, it returns true without asking. Yes posts and
// then applies, No drops the editing via CancelEditing, and Cancel returns false so that the
// caller leaves the grid as it is.
bool TTableEditor::ResolvePending() {
    CommitOpenEditor();
    if (!Model_->IsOpen() || (!Model_->HasChanges() && Model_->EditingRow() < 0)) return true;
    const auto answer = QMessageBox::question(this, QString::fromUtf8(kProgramTitle),
                                              QStringLiteral("有尚未提交的修改，是否提交？"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) {
        Model_->CancelEditing();
        return true;
    }
    if (!PostEditing()) return false;
    // ApplyChanges reopens the model itself on success.
    return !Model_->HasChanges() || ApplyChanges();
}

void TTableEditor::Search() {
    // Keeps a search from running inside another one, for example from signals raised while the
    // model reopens.
    if (Searching_) return;
    if (!ResolvePending()) return;
    Searching_ = true;
    const QString keyword = TxtSearch_->text().trimmed();
    QStringList conditions = FilterConditions();
    // Example: filters {"a = 1"}, keyword columns {"Name", "Code"} and keyword "x" give BaseSelect
    // + " where a = 1 and (Name like :Keyword or Code like :Keyword) " + OrderBy, with Keyword
    // bound to "%x%". The keyword's own % and _ still act as LIKE wildcards.
    if (!keyword.isEmpty()) {
        QStringList matches;
        for (const QString& column : KeywordColumns()) matches << column + QStringLiteral(" like :Keyword");
        if (!matches.isEmpty()) conditions << QStringLiteral("(") + matches.join(QStringLiteral(" or ")) + QStringLiteral(")");
    }
    QString sql = BaseSelect();
    if (!conditions.isEmpty()) sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    sql += QStringLiteral(" ") + OrderBy();
    try {
        Dataset_->SetSelectSql(sql.toStdString());
        // The parameter exists only when the keyword clause was added. An empty keyword, or one
        // with no keyword columns, binds nothing.
        if (Dataset_->Params().Find("Keyword"))
            Dataset_->Params().Set("Keyword", orvanta::TQueryValue::Text(("%" + keyword + "%").toStdString()));
        // The reopened model holds no provisional rows, so counting starts again at -1.
        TempKey_ = 0;
        Model_->Reopen();
    } catch (const std::exception& error) {
        // Cleared here too, or every later search would return at the guard.
        Searching_ = false;
        QMessageBox::critical(this, QString::fromUtf8(kProgramTitle), QString::fromStdString(error.what()));
        return;
    }
    // Column widths follow the character counts each editor gives for its columns.
    const int charWidth = QFontMetrics(Grid_->font()).horizontalAdvance(QChar(0x4E2D)) / 2 + 1;
    for (int column = 0; column < Model_->columnCount(); ++column) {
        const int titleWidth = QFontMetrics(Grid_->font()).horizontalAdvance(Model_->Columns()[column].Title) + 24;
        Grid_->setColumnWidth(column, std::max(Model_->Columns()[column].Width * charWidth + 12, titleWidth));
    }
    Searching_ = false;
    // The first cell becomes current so the navigator has a row. CurrentRowChanged still runs when
    // there are no rows, with -1.
    if (Model_->rowCount() > 0) Grid_->setCurrentIndex(Model_->index(0, 0));
    CurrentRowChanged(CurrentRow());
    UpdateActions();
}

void TTableEditor::ApplyMode() {
    // SwitchMode sets ReadMode_ before calling this, so ColumnSpec and ControlSpec can answer for
    // the new mode.
    Model_->SetColumns(ParseColumnSpec(ColumnSpec()), ParseControlSpec(ControlSpec()));
    Search();
}

void TTableEditor::SetModeButtonsVisible(bool visible) {
    EditModeAction_->setVisible(visible);
    ReadModeAction_->setVisible(visible);
}

void TTableEditor::ShowDetailPanel(int height) {
    DetailBox_->show();
    // The grid keeps at least 200 pixels: a 600 high splitter with height 150 gives {450, 150},
    // and a 300 high one gives {200, 150}.
    Splitter_->setSizes({std::max(200, Splitter_->height() - height), height});
}

void TTableEditor::SetReadMode(bool readOnly) {
    // The model's flag is set first because UpdateActions reads it at the end of this method. The
    // six editing buttons are looked up by name and must exist; the six moving buttons always stay
    // visible.
    Model_->SetReadOnly(readOnly);
    Grid_->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
    QPalette palette = Grid_->horizontalHeader()->palette();
    palette.setColor(QPalette::Button, readOnly ? QApplication::palette().color(QPalette::Button) : kEditableTitleColour);
    Grid_->horizontalHeader()->setPalette(palette);
    for (const char* name :
         {"acDBadminInsert", "acDBadminDelete", "acDBadminEdit", "acDBadminPost", "acDBadminCancel", "acDBadminRefresh"})
        Buttons_[QString::fromLatin1(name)]->setVisible(!readOnly);
    // The editor's own buttons are the ones not of the navigator.
    for (const auto& [name, button] : Buttons_)
        if (!NavigatorActionNames().contains(name)) button->setVisible(!readOnly);
    UpdateActions();
}

// An action is enabled only when it can run and is shown. Example: on row 0 of 5, First, PriorPage
// and Prior are off and Next is on. On the last loaded row, Next stays on while the model can
// still fetch more. Edit is off while a row is already being edited.
void TTableEditor::UpdateActions() {
    const int rows = Model_->rowCount();
    const int row = CurrentRow();
    const bool open = Model_->IsOpen();
    const bool readOnly = Model_->IsReadOnly();
    const bool pending = Model_->HasChanges() || Model_->EditingRow() >= 0;
    const bool more = Model_->canFetchMore({});
    auto set = [this](const char* name, bool enabled, bool shown) {
        NavigatorAction(QString::fromLatin1(name))->setEnabled(enabled && shown);
    };
    set("acDBadminFirst", open && row > 0, true);
    set("acDBadminPriorPage", open && row > 0, true);
    set("acDBadminPrior", open && row > 0, true);
    set("acDBadminNext", open && (row < rows - 1 || more), true);
    set("acDBadminNextPage", open && (row < rows - 1 || more), true);
    set("acDBadminLast", open && (row < rows - 1 || more), true);
    set("acDBadminInsert", open && !readOnly, !readOnly);
    set("acDBadminDelete", open && !readOnly && rows > 0, !readOnly);
    set("acDBadminEdit", open && !readOnly && rows > 0 && Model_->EditingRow() < 0, !readOnly);
    set("acDBadminPost", open && !readOnly && pending, !readOnly);
    set("acDBadminCancel", open && !readOnly && pending, !readOnly);
    set("acDBadminRefresh", open && !readOnly, !readOnly);
    // Called before the menu loop so the editor's own items follow the states it sets.
    UpdateOwnActions();
    // The right-click menu shows only what can be done now (the navigator's buttons stay in place).
    for (const auto& [name, item] : MenuItems_) item->setVisible(NavigatorAction(name)->isEnabled());
}

// page is one less than the number of rows that fit in the viewport, and at least 1. A viewport
// 300 high with 30 pixel rows gives 9. With no current row (-1), Prior and Next both go to row 0.
void TTableEditor::RunAction(const QString& name) {
    const int rows = Model_->rowCount();
    const int row = CurrentRow();
    const int page = std::max(1, Grid_->viewport()->height() / std::max(1, Grid_->verticalHeader()->defaultSectionSize()) - 1);
    if (name == QLatin1String("acDBadminFirst")) {
        MoveTo(0);
    } else if (name == QLatin1String("acDBadminPriorPage")) {
        MoveTo(std::max(0, row - page));
    } else if (name == QLatin1String("acDBadminPrior")) {
        MoveTo(std::max(0, row - 1));
    } else if (name == QLatin1String("acDBadminNext")) {
        // More rows are fetched only from the last loaded row. MoveTo then clamps to what exists,
        // and an empty model gives -1, which MoveTo ignores.
        if (row + 1 >= rows) Model_->fetchMore({});
        MoveTo(std::min(Model_->rowCount() - 1, row + 1));
    } else if (name == QLatin1String("acDBadminNextPage")) {
        while (row + page >= Model_->rowCount() && Model_->canFetchMore({})) Model_->fetchMore({});
        MoveTo(std::min(Model_->rowCount() - 1, row + page));
    } else if (name == QLatin1String("acDBadminLast")) {
        Model_->FetchAll();
        MoveTo(Model_->rowCount() - 1);
    } else if (name == QLatin1String("acDBadminInsert")) {
        Insert();
    } else if (name == QLatin1String("acDBadminDelete")) {
        Delete();
    } else if (name == QLatin1String("acDBadminEdit")) {
        Edit();
    } else if (name == QLatin1String("acDBadminPost")) {
        Post();
    } else if (name == QLatin1String("acDBadminCancel")) {
        Cancel();
    } else if (name == QLatin1String("acDBadminRefresh")) {
        SaveAndReload();
    }
    UpdateActions();
}

void TTableEditor::MoveTo(int row) {
    // Out-of-range rows do nothing. The column of the current cell is kept, or 0 when there is no
    // current cell.
    if (row < 0 || row >= Model_->rowCount()) return;
    const int column = std::max(0, Grid_->currentIndex().column());
    Grid_->setCurrentIndex(Model_->index(row, column));
    Grid_->scrollTo(Model_->index(row, column));
}

void TTableEditor::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Set while the editor moves the current cell itself (the snap-back below and Insert), so
    // those moves are not handled as the operator's.
    if (MovingBack_) return;
    const int editing = Model_->EditingRow();
    if (editing >= 0 && current.row() != editing) {
        // Leaving the row being edited posts it; a refused row keeps the focus.
        if (!PostEditing()) {
            MovingBack_ = true;
            const int column = previous.isValid() ? previous.column() : 0;
            // Deferred until the current change has finished. MovingBack_ stays true until then,
            // so changes in between are ignored. If the row is no longer being edited by then, the
            // current cell stays where it is.
            QTimer::singleShot(0, this, [this, column] {
                const int row = Model_->EditingRow();
                if (row >= 0) Grid_->setCurrentIndex(Model_->index(row, column));
                MovingBack_ = false;
            });
            return;
        }
    }
    CurrentRowChanged(current.isValid() ? current.row() : -1);
    UpdateActions();
}

void TTableEditor::CommitOpenEditor() {
    // The cell editor that has the focus holds what the operator typed last; it belongs to the row.
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != Grid_->viewport()) editor = editor->parentWidget();
    if (!editor) return;
    // commitData makes the view write the editor's value into the model before closeEditor removes
    // the editor.
    emit Delegate_->commitData(editor);
    emit Delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TTableEditor::PostEditing() {
    CommitOpenEditor();
    const int editing = Model_->EditingRow();
    if (editing < 0) return true;
    CommitOpenEditor();
    const orvanta::TRowVerdict verdict =
        Model_->PostEditing([this](orvanta::TEditedRow& row) { return BeforePost(row); });
    // A verdict holding a message means BeforePost refused. The row stays in editing and the
    // message is shown.
    if (verdict) {
        RejectWithMessage(QString::fromStdString(*verdict));
        return false;
    }
    if (SavesEachPost()) {
        // Written at once, after the event that posted has finished (the grid may be moving rows).
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer runs, because the operator may have started another
            // edit in the meantime.
            if (Model_->HasChanges() && Model_->EditingRow() < 0) SaveAndReload();
        });
    }
    return true;
}

void TTableEditor::Insert() {
    if (!Model_->IsOpen() || Model_->IsReadOnly()) return;
    if (!PostEditing()) return;
    // The key is counted down before use, so the first new row gets -1 and the next -2. A refused
    // append (-1) gives the key back. ApplyChanges recognises such rows by their negative key.
    const int row = Model_->AppendRow(--TempKey_);
    if (row < 0) {
        ++TempKey_;
        return;
    }
    NewRecord(row);
    int column = 0;
    for (int each = 0; each < Model_->columnCount(); ++each)
        if (Model_->flags(Model_->index(row, each)) & Qt::ItemIsEditable) {
            column = each;
            break;
        }
    // The flag keeps OnCurrentChanged from handling this move. CurrentRowChanged is called
    // directly below instead, after NewRecord has set the defaults.
    MovingBack_ = true;
    Grid_->setCurrentIndex(Model_->index(row, column));
    MovingBack_ = false;
    Grid_->scrollTo(Model_->index(row, column));
    Grid_->setFocus();
    CurrentRowChanged(row);
}

void TTableEditor::Edit() {
    const int row = CurrentRow();
    // Does nothing when there is no current row or the model refuses to start editing. The cell
    // editor opens only on an editable cell.
    if (row < 0 || !Model_->BeginEdit(row)) return;
    const QModelIndex current = Grid_->currentIndex();
    if (Model_->flags(current) & Qt::ItemIsEditable) Grid_->edit(current);
}

void TTableEditor::Delete() {
    const int row = CurrentRow();
    if (row < 0 || Model_->IsReadOnly()) return;
    if (!Confirm(QStringLiteral("确定删除？"))) return;
    // Copied before DeleteRow so that BeforeDelete and AfterDelete still see the row's values.
    const orvanta::TEditedRow values = Model_->Row(row);
    // Rows whose key is not positive, such as provisional rows from Insert, skip BeforeDelete.
    if (Model_->RowKey(row) > 0) {
        if (orvanta::TRowVerdict verdict = BeforeDelete(values)) {
            RejectWithMessage(QString::fromStdString(*verdict));
            return;
        }
    }
    Model_->DeleteRow(row);
    AfterDelete(values);
    SaveAndReload();
}

void TTableEditor::Post() {
    if (!PostEditing()) return;
    if (Model_->HasChanges()) {
        // TempKey_ is reset only when the write succeeded; on failure the provisional rows and
        // their keys stay.
        if (ApplyChanges()) TempKey_ = 0;
    }
}

void TTableEditor::Cancel() {
    Grid_->setFocus();
    Model_->CancelEditing();
    // Changes that remain after the editing is dropped, such as posted rows not yet applied, are
    // cleared by reading the table again, keeping the current row by its key.
    if (Model_->HasChanges()) ReopenKeeping(Model_->RowKey(CurrentRow()), std::max(0, Grid_->currentIndex().column()));
    TempKey_ = 0;
    UpdateActions();
}

bool TTableEditor::SaveAndReload() {
    // A closed model has nothing to write, so it counts as success.
    if (!Model_->IsOpen()) return true;
    if (!PostEditing()) return false;
    if (Model_->HasChanges()) {
        // ApplyChanges already reopens the model, so only the unchanged case reopens here.
        if (!ApplyChanges()) return false;
        TempKey_ = 0;
        return true;
    }
    ReopenKeeping(Model_->RowKey(CurrentRow()), std::max(0, Grid_->currentIndex().column()));
    return true;
}

bool TTableEditor::ApplyChanges() {
    // Taken before Apply, because the apply and the reopen after it change the rows.
    const long long key = Model_->RowKey(CurrentRow());
    const int column = std::max(0, Grid_->currentIndex().column());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const orvanta::TApplyResult result = Model_->Apply();
    QApplication::restoreOverrideCursor();
    if (!result) {
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle),
                             QStringLiteral("保存失败，修改尚未写入数据库：%1").arg(QString::fromStdString(result.Message)));
        UpdateActions();
        return false;
    }
    long long reopenKey = key;
    for (const orvanta::TInsertedKey& inserted : result.InsertedKeys)
        if (inserted.Key && key < 0) reopenKey = *inserted.Key;
    ReopenKeeping(reopenKey, column);
    AfterApply();
    emit Applied();
    return true;
}

void TTableEditor::ReopenKeeping(long long key, int column) {
    try {
        Model_->Reopen();
    } catch (const std::exception& error) {
        QMessageBox::critical(this, QString::fromUtf8(kProgramTitle), QString::fromStdString(error.what()));
        // On a failed read, the message is shown and the current row is left untouched.
        return;
    }
    // Falls back to the first row when the key is not found, and to no current row when the grid
    // is empty. The column is clamped for column sets that have changed.
    int row = Model_->rowCount() > 0 ? 0 : -1;
    for (int each = 0; each < Model_->rowCount(); ++each)
        if (Model_->RowKey(each) == key) {
            row = each;
            break;
        }
    if (row >= 0) Grid_->setCurrentIndex(Model_->index(row, std::min(column, Model_->columnCount() - 1)));
    CurrentRowChanged(row);
    UpdateActions();
}

void TTableEditor::SwitchMode(bool readMode) {
    // Both buttons are set even when the mode is unchanged, so a click on the already-checked
    // button leaves the pair consistent.
    BtnReadMode_->setChecked(readMode);
    BtnEditMode_->setChecked(!readMode);
    if (ReadMode_ == readMode) return;
    QWidget* window = this->window();
    // The window takes no input while the columns are rebuilt and the table is read again.
    // ReadMode_ is set before ApplyMode so the column spec sees the new mode.
    window->setEnabled(false);
    ReadMode_ = readMode;
    SetReadMode(readMode);
    ApplyMode();
    window->setEnabled(true);
}

}  // namespace orvanta::console
