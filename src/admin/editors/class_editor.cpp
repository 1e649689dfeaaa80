/*
 * Specialises the table editor for the Class table, with two column and control sets. Edit mode
 * shows the raw GradeID, MasterID and MonitorID and binds a grade drop-down through the sesGrade
 * lookup; read mode selects the names through subqueries instead. A grade selector in the top bar
 * adds a GradeID filter to each search. A double-click or Enter on the head-teacher, monitor or
 * attachment column opens a pick or attachment dialog, and the current row drives the detail
 * panel. AfterDelete collects the keys of deleted classes, and their attachments are removed only
 * after AfterApply confirms the rows are gone from the database.
 */
#include "admin/editors/class_editor.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolTip>
#include <QUrl>

#include "admin/busy_work.h"
#include "admin/console_texts.h"
#include "admin/editors/attachment_dialog.h"
#include "admin/editors/dataset_model.h"
#include "admin/editors/lookup_list.h"
#include "admin/editors/pick_dialog.h"
#include "host/class_attachments.h"
#include "school/class_checks.h"
#include "web/service_state.h"

namespace orvanta::console {

namespace {

// The grades a class can be in, for the drop-down and the selector alike.
constexpr const char* kVisibleGrades =
    "Select GradeID,Name From Grade where Visibled=1 order by GradeID,Name COLLATE chinese_asc";

// These field names are compared only through IsField, without regard to case.
const QString kMasterField = QStringLiteral("MasterID");
const QString kMonitorField = QStringLiteral("MonitorID");
const QString kAttachmentField = QStringLiteral("Misc");

bool IsField(const QString& field, const QString& name) {
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

TClassEditor::TClassEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("班级管理"), parent) {
    // The list holds the visible grades keyed by GradeID, with their names; the same list later
    // fills the top-bar selector.
    auto grades = std::make_unique<TLookupList>(Database(), QString::fromUtf8(kVisibleGrades),
                                                QStringLiteral("GradeID"), QStringLiteral("Name"));
    grades->Titles = {QStringLiteral("ID"), QStringLiteral("年级")};
    // The name sesGrade ties this list to the GradeID entry of the edit-mode control spec.
    GradeList_ = &AddLookup(QStringLiteral("sesGrade"), std::move(grades));
    BuildTopBarAdditions();
    SetModeButtonsVisible(true);
    // Room for the six lines a class can have, in the console's font.
    const int lineHeight = QFontMetrics(DetailMemo()->font()).lineSpacing();
    ShowDetailPanel(lineHeight * 6 + QFontMetrics(DetailBox()->font()).height() +
                    2 * static_cast<int>(DetailMemo()->document()->documentMargin()) + 24);
    DetailBox()->setAccessibleName(QStringLiteral("班级详情"));
    // Both filters are needed: key presses reach the view itself, but tool-tip events reach its
    // viewport.
    Grid()->installEventFilter(this);
    Grid()->viewport()->installEventFilter(this);
    // This runs after BuildTopBarAdditions, so SelGrade_ already exists when ReloadGradeSelector
    // refills it.
    ReloadLookups();
    ApplyMode();
}

void TClassEditor::BuildTopBarAdditions() {
    auto* label = new QLabel(QStringLiteral("年级"));
    label->setObjectName(QStringLiteral("lblGrade"));
    label->setContentsMargins(12, 0, 4, 0);
    SelGrade_ = new QComboBox;
    SelGrade_->setObjectName(QStringLiteral("selGrade"));
    SelGrade_->setAccessibleName(QStringLiteral("年级"));
    SelGrade_->setEditable(false);
    SelGrade_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Entry 0, with key 0, means no grade filter; FilterConditions treats any key of 0 or less the
    // same way.
    SelGrade_->addItem(QStringLiteral("不限"), QVariant::fromValue<qlonglong>(0));
    label->setBuddy(SelGrade_);
    // Every change of selection starts a new search, including a return to entry 0.
    connect(SelGrade_, &QComboBox::currentIndexChanged, this, [this] { Search(); });
    BtnClassUpdate_ = new QPushButton(QStringLiteral("班级升级"));
    BtnClassUpdate_->setObjectName(QStringLiteral("btnClassUpdate"));
    BtnClassUpdate_->setAccessibleName(QStringLiteral("班级升级"));
    BtnClassUpdate_->setToolTip(QStringLiteral("所有在读班级升入本学制的下一年级，最高年级的班级毕业"));
    connect(BtnClassUpdate_, &QPushButton::clicked, this, &TClassEditor::Promote);

    // After the search button, before the mode buttons at the right.
    QAction* before = nullptr;
    const QList<QAction*> actions = TopBar()->actions();
    // Finds the action that follows btnSearch. If the search button is last or absent, before
    // stays null and insertWidget appends at the end of the bar.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QWidget* widget = TopBar()->widgetForAction(actions[i]);
        if (widget && widget->objectName() == QLatin1String("btnSearch") && i + 1 < actions.size())
            before = actions[i + 1];
    }
    TopBar()->insertWidget(before, label);
    TopBar()->insertWidget(before, SelGrade_);
    TopBar()->insertSeparator(before);
    TopBar()->insertWidget(before, BtnClassUpdate_);
}

void TClassEditor::ReloadLookups() {
    TTableEditor::ReloadLookups();
    ReloadGradeSelector();
}

void TClassEditor::ReloadGradeSelector() {
    // The chosen grade is kept by key, not by index, because the refill keeps only entry 0 and
    // then adds the current grades, which may differ from the old ones.
    const QVariant selected = SelGrade_->currentData();
    // Refilling is no choice of the operator's: it does not search.
    const QSignalBlocker quiet(SelGrade_);
    while (SelGrade_->count() > 1) SelGrade_->removeItem(SelGrade_->count() - 1);
    for (const TLookupList::TItem& item : GradeList_->Items())
        SelGrade_->addItem(item.Text, QVariant::fromValue<qlonglong>(item.Key));
    const int index = SelGrade_->findData(selected);
    // findData gives -1 when the old key is gone; that case, like the no-filter entry itself,
    // lands on index 0.
    SelGrade_->setCurrentIndex(index > 0 ? index : 0);
}

std::filesystem::path TClassEditor::AttachmentFolder() {
    return orvanta::ClassAttachmentFolder(State().AppFolder);
}

void TClassEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    const QString name = QString::fromStdString(field.Name);
    // Note and Misc edits are capped at 255 characters; the model's setData cuts longer text to
    // this size.
    if (IsField(name, QStringLiteral("Note")) || IsField(name, kAttachmentField)) field.Size = 255;
}

// Edit mode selects the bare table, so every shown column is a stored field. Read mode adds
// GradeName, Master and Monitor as subqueries, for display only.
QString TClassEditor::BaseSelect() const {
    if (!IsReadMode()) return QStringLiteral("select * from Class");
    return QStringLiteral(
        "select *,(select Grade.Name from Grade where Grade.GradeID=Class.GradeID) as GradeName,"
        "(select User.Name from User where User.UserID=Class.MasterID) as Master,"
        "(select User.Name from User where User.UserID=Class.MonitorID) as Monitor from Class");
}

QStringList TClassEditor::KeywordColumns() const {
    return {QStringLiteral("KeyWord"), QStringLiteral("Name")};
}

QString TClassEditor::OrderBy() const {
    return QStringLiteral("order by Actived desc,GradeID,NO,Name COLLATE chinese_desc,ClassID");
}

// This is called on every search; while SelGrade_ is not yet built, it adds no condition.
QStringList TClassEditor::FilterConditions() const {
    const long long grade = SelGrade_ ? SelGrade_->currentData().toLongLong() : 0;
    if (grade <= 0) return {};
    return {QStringLiteral("GradeID=%1").arg(grade)};
}

// In edit mode MasterID, MonitorID and Misc are read-only for typing and change only through the
// pick and attachment dialogs.
QStringList TClassEditor::ColumnSpec() const {
    // Both sets keep the head teacher at column 5, the monitor at 6 and the attachment at 7.
    if (!IsReadMode())
        return {QStringLiteral("ClassID\t6\tID\tT"),
                QStringLiteral("Name\t14\t名称\tF"),
                QStringLiteral("GradeID\t10\t年级\tT"),
                QStringLiteral("NO\t6\t班号\tF"),
                QStringLiteral("StudentNumber\t6\t〖人数〗\tF"),
                QStringLiteral("MasterID\t6\t〖班主任〗●\tT"),
                QStringLiteral("MonitorID\t6\t〖班长〗●\tT"),
                QStringLiteral("Misc\t14\t〖附件〗●\tT"),
                QStringLiteral("Note\t40\t〖备注〗\tF"),
                QStringLiteral("KeyWord\t10\t〖关键词〗\tF"),
                QStringLiteral("Actived\t4\t在读\tF")};
    return {QStringLiteral("ClassID\t4\tID\tT"),         QStringLiteral("Name\t14\t名称\tF"),
            QStringLiteral("GradeName\t6\t年级\tT"),     QStringLiteral("NO\t6\t编号\tF"),
            QStringLiteral("StudentNumber\t6\t人数\tF"), QStringLiteral("Master\t6\t班主任\tT"),
            QStringLiteral("Monitor\t6\t班长\tT"),       QStringLiteral("Misc\t14\t附件\tT"),
            QStringLiteral("Note\t40\t备注\tF"),         QStringLiteral("KeyWord\t10\t关键词\tF"),
            QStringLiteral("Actived\t4\t在读\tF")};
}

// Edit mode binds GradeID to the sesGrade drop-down; both modes show Actived as a check box that
// stores 1 or 0.
QStringList TClassEditor::ControlSpec() const {
    if (!IsReadMode())
        return {QStringLiteral("GradeID;CustomEdit;sesGrade;T"), QStringLiteral("Actived;CheckBox;1;0")};
    return {QStringLiteral("Actived;CheckBox;1;0")};
}

// A new class starts with no students, no head teacher or monitor (key 0), and marked active.
void TClassEditor::NewRecord(int row) {
    SetField(row, "StudentNumber", orvanta::TQueryValue::Integer(0));
    SetField(row, "MasterID", orvanta::TQueryValue::Integer(0));
    SetField(row, "MonitorID", orvanta::TQueryValue::Integer(0));
    SetField(row, "Actived", orvanta::TQueryValue::Integer(1));
}

orvanta::TRowVerdict TClassEditor::BeforePost(orvanta::TEditedRow& row) {
    return orvanta::CheckClassPost(Database(), row);
}

orvanta::TRowVerdict TClassEditor::BeforeDelete(const orvanta::TEditedRow& row) {
    return orvanta::CheckClassDelete(Database(), row);
}

// Keys of 0 or less are not recorded, so only rows with a positive key can later lose their
// attachments.
void TClassEditor::AfterDelete(const orvanta::TEditedRow& row) {
    const long long key = row.Integer("ClassID");
    if (key > 0) DeletedKeys_.push_back(key);
}

void TClassEditor::AfterApply() { RemoveAttachmentsOfDeletedClasses(); }

void TClassEditor::RemoveAttachmentsOfDeletedClasses() {
    std::vector<long long> keys;
    // The swap empties DeletedKeys_ before the loop, so a later apply never sees these keys again.
    keys.swap(DeletedKeys_);
    for (long long key : keys) {
        // A delete that was cancelled, or a class that cannot be read now, keeps its files.
        auto stored = Database().QuerySafe("select ClassID from Class where ClassID=" + std::to_string(key));
        // A failed query (null) or a row that still exists skips the key; files go only when the
        // class is confirmed absent.
        if (!stored || stored->RowCount() > 0) continue;
        try {
            orvanta::RemoveClassAttachments(AttachmentFolder(), key);
        } catch (const std::exception& error) {
            // A failure for one class shows a warning and moves on to the next key.
            QMessageBox::warning(
                this, QString::fromUtf8(kProgramTitle),
                QStringLiteral("班级已删除，但其附件未能删除：%1").arg(QString::fromStdString(error.what())));
        }
    }
}

// Maps a view column to its field through the model's shown columns, which follow the spec of the
// current mode.
QString TClassEditor::FieldOfColumn(int column) {
    const auto& columns = Model().Columns();
    return column >= 0 && column < static_cast<int>(columns.size()) ? columns[column].Field : QString();
}

void TClassEditor::CellDoubleClicked(int row, int column) {
    // Rows outside the model do nothing.
    if (row < 0 || row >= Model().rowCount()) return;
    const QString field = FieldOfColumn(column);
    // Read mode only opens attachments; the pick dialogs belong to edit mode, where these columns
    // hold keys.
    if (IsReadMode()) {
        if (IsField(field, kAttachmentField)) OpenStoredAttachment(row);
        return;
    }
    if (IsField(field, kMasterField) || IsField(field, kMonitorField)) {
        PickUser(row, field);
    } else if (IsField(field, kAttachmentField)) {
        EditAttachment(row);
    }
}

void TClassEditor::PickUser(int row, const QString& field) {
    // The pick goes into this row: another row being edited is posted first (or the pick waits).
    const int editing = Model().EditingRow();
    // The model lets only one row be in edit, so another row's edit is posted before SetField
    // touches this row. If that post fails, the pick is dropped.
    if (editing >= 0 && editing != row && !PostEditing()) return;
    const long long current = Model().Row(row).Integer(field.toStdString());
    TPickDialog dialog(State(), IsField(field, kMasterField) ? TPickKind::Master : TPickKind::Monitor,
                       current, window());
    dialog.exec();
    // Only a positive picked id is written; anything else leaves the field as it was.
    if (dialog.PickedID() > 0)
        SetField(row, field.toStdString(), orvanta::TQueryValue::Integer(dialog.PickedID()));
}

void TClassEditor::EditAttachment(int row) {
    const long long key = Model().RowKey(row);
    // A row without a positive key has no stored class yet, so it has nothing to attach to.
    if (key <= 0) {
        RejectWithMessage(QStringLiteral("请在班级创建完成后再更新附件。"));
        return;
    }
    const int editing = Model().EditingRow();
    if (editing >= 0 && editing != row && !PostEditing()) return;
    const orvanta::TQueryValue misc = Model().Row(row).Value("Misc");
    TAttachmentDialog dialog(Database(), window());
    // A null Misc passes an empty name; a stored name is trimmed of surrounding spaces.
    dialog.Prepare(key, misc.IsNull() ? QString() : QString::fromStdString(misc.AsText()).trimmed(),
                   AttachmentFolder());
    dialog.exec();
    if (!dialog.Changed()) return;
    // The file has changed already: the row follows at once.
    SetField(row, "Misc", orvanta::TQueryValue::Text(dialog.AttachmentName().toStdString()));
    RunAction(QStringLiteral("acDBadminPost"));
}

void TClassEditor::OpenStoredAttachment(int row) {
    const std::string misc = Model().Row(row).Text("Misc");
    if (misc.empty()) return;
    // When the stored name does not resolve to a file, nothing opens.
    if (std::optional<std::filesystem::path> file = orvanta::StoredClassAttachment(AttachmentFolder(), misc))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file->string())));
}

void TClassEditor::CurrentRowChanged(int row) {
    const long long key = Model().RowKey(row);
    // The row is passed only for a row with a positive key; otherwise the panel receives -1 and is
    // just cleared.
    ShowClassDetail(row >= 0 && key > 0 ? key : -1);
}

void TClassEditor::ShowClassDetail(long long classId) {
    // The flag drops a nested call made while the panel is being filled.
    if (ShowingDetail_) return;
    ShowingDetail_ = true;
    DetailBox()->setTitle(QString());
    DetailMemo()->clear();
    if (classId > 0) {
        orvanta::TClassData record;
        // Only a loaded record with a positive ClassID fills the panel; otherwise it stays
        // cleared.
        Database().LoadClassData(static_cast<int>(classId), true, record);
        if (record.ClassID > 0) {
            DetailBox()->setTitle(QString::fromStdString(record.Caption));
            QStringList lines;
            for (const std::string& line : orvanta::TDBOrvanta::ClassDataLines(record))
                lines << QString::fromStdString(line);
            DetailMemo()->setPlainText(lines.join(QLatin1Char('\n')));
        }
    }
    ShowingDetail_ = false;
}

QString TClassEditor::UserHint(long long userId) {
    if (userId <= 0) return {};
    const std::string key = std::to_string(userId);
    // An empty Name falls back to UserName; if both are empty, the hint is empty and no tip is
    // shown.
    std::string name = Database().QueryTextSafe("select Name from User where UserID=" + key);
    if (name.empty()) name = Database().QueryTextSafe("select UserName from User where UserID=" + key);
    return QString::fromStdString(name);
}

bool TClassEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid()->viewport() && event->type() == QEvent::ToolTip) {
        // The head teacher's or monitor's name over their key.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = Grid()->indexAt(help->pos());
        QString hint;
        // Read mode already shows names, so hints appear only over the key cells of edit mode.
        if (!IsReadMode() && index.isValid()) {
            const QString field = FieldOfColumn(index.column());
            if (IsField(field, kMasterField) || IsField(field, kMonitorField))
                hint = UserHint(Model().Row(index.row()).Integer(field.toStdString()));
        }
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), hint, Grid()->viewport(), Grid()->visualRect(index));
        }
        // Every tool-tip event on the viewport is consumed here, so neither the base filter nor
        // the model's ToolTipRole answers for this grid.
        return true;
    }
    if (watched == Grid() && event->type() == QEvent::KeyPress) {
        // Enter on a picked or attachment cell does what a double-click does.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = Grid()->currentIndex();
        // Only a bare Return or Enter is handled; with modifiers the key goes on to the base
        // filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && current.isValid()) {
            const QString field = FieldOfColumn(current.column());
            if (IsField(field, kMasterField) || IsField(field, kMonitorField) ||
                IsField(field, kAttachmentField)) {
                CellDoubleClicked(current.row(), current.column());
                return true;
            }
        }
    }
    return TTableEditor::eventFilter(watched, event);
}

void TClassEditor::Promote() {
    // The guard stops a second promotion while the first is still running in the background.
    if (Promoting_) return;
    if (!Confirm(QStringLiteral("升级全部在读班级，是否继续？"))) return;
    // Edits not yet written are settled first (applied or dropped, as the operator answers).
    if (Model().HasChanges() || Model().EditingRow() >= 0) {
        // Anything still unsettled after Search means the operator kept the edits, and the
        // promotion stops.
        Search();
        if (Model().HasChanges() || Model().EditingRow() >= 0) return;
    }
    Promoting_ = true;
    // The lists are taken as shared pointers, so the worker reads fixed snapshots that later
    // reloads on the UI thread cannot change.
    std::shared_ptr<const orvanta::TGradeList> grades = Lists().Grades.Get();
    std::shared_ptr<const orvanta::TSchoolSystemList> systems = Lists().SchoolSystems.Get();
    orvanta::TDBOrvanta* database = &Database();
    // The editor may be destroyed before the work ends; QPointer then turns null, and the callback
    // returns without touching it.
    QPointer<TClassEditor> self(this);
    RunBusy<bool>(
        window(), [database, grades, systems] { return database->PromoteClasses(*grades, *systems); },
        [self](std::optional<bool> promoted) {
            if (!self) return;
            self->Promoting_ = false;
            // An empty optional means the work itself failed, and false means some classes were
            // not promoted; both cases warn.
            if (!promoted || !*promoted)
                QMessageBox::warning(self, QString::fromUtf8(kProgramTitle),
                                     QStringLiteral("部分班级未能升级，原因已写入程序日志。"));
            // The site, the lists and the drop-downs show the new grades.
            emit self->Applied();
            self->Search();
        });
}

}  // namespace orvanta::console
