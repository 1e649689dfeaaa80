/*
 * Shows one week of scores as a grid of classes by school days for a chosen grade and category,
 * with one tab per category below it. LoadSelectors fills the grade picker, the category tabs and
 * the school-week list from a weekly table read for the current date. ShowGrid reads the table for
 * the chosen category, grade and date, and FillSheet draws it, keeping a copy in Table_ for export
 * and printing. Date, week, tab and grade changes all lead to ShowGrid, with Filling_ suppressing
 * these triggers while the pickers are refilled. All reads run on the UI thread.
 */
#include "admin/weekly_overview.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/console_dates.h"
#include "admin/console_icons.h"
#include "admin/document_export.h"
#include "admin/page_tool_bar.h"
#include "admin/console_texts.h"
#include "admin/printed_documents.h"
#include "base/text_helpers.h"
#include "export/export_errors.h"
#include "export/report_export.h"
#include "school/weekly_table.h"
#include "web/service_state.h"

namespace orvanta::console {

namespace {

// Header and default cell sizes, in pixels.
constexpr int kTitleColumnWidth = 100;
constexpr int kTitleRowHeight = 40;
constexpr int kColumnWidth = 130;
constexpr int kRowHeight = 60;
// Background of both header bars, applied through their palettes.
const QColor kTitleColour(0xDD, 0xE4, 0xFF);
const QColor kAverageColour(0x33, 0x66, 0x99);  // averaged values stand apart from single scores

// fromStdString treats the bytes as UTF-8.
QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Builds the tool bar, the read-only single-selection grid and the category tab bar. Nothing is
// read from the database until showEvent first runs.
TWeeklyOverview::TWeeklyOverview(orvanta::TServiceState& state, QWidget* parent) : QWidget(parent), State_(state) {
    setObjectName(QStringLiteral("frmHome"));
    setAccessibleName(QStringLiteral("周评分总览"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    layout->addWidget(ToolBar_);

    Sheet_ = new QTableWidget(this);
    Sheet_->setObjectName(QStringLiteral("Grid"));
    Sheet_->setAccessibleName(QStringLiteral("周表"));
    Sheet_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Sheet_->setSelectionMode(QAbstractItemView::SingleSelection);
    Sheet_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    Sheet_->horizontalHeader()->setMinimumHeight(kTitleRowHeight);
    Sheet_->horizontalHeader()->setAccessibleName(QStringLiteral("日期"));
    Sheet_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Sheet_->verticalHeader()->setFixedWidth(kTitleColumnWidth);
    Sheet_->verticalHeader()->setAccessibleName(QStringLiteral("班级"));
    Sheet_->setCornerButtonEnabled(false);
    // findChild returns the first QAbstractButton child of the table; only its accessible name is
    // set.
    if (auto* corner = Sheet_->findChild<QAbstractButton*>()) corner->setAccessibleName(QStringLiteral("周表左上角"));
    QPalette titles = Sheet_->horizontalHeader()->palette();
    titles.setColor(QPalette::Button, kTitleColour);
    Sheet_->horizontalHeader()->setPalette(titles);
    Sheet_->verticalHeader()->setPalette(titles);
    connect(Sheet_, &QTableWidget::cellDoubleClicked, this, &TWeeklyOverview::ShowCellDetail);
    layout->addWidget(Sheet_, 1);

    Tabs_ = new QTabBar(this);
    Tabs_->setObjectName(QStringLiteral("tcCategory"));
    Tabs_->setAccessibleName(QStringLiteral("评分项目"));
    Tabs_->setShape(QTabBar::RoundedSouth);
    Tabs_->setExpanding(false);
    // Removing and adding tabs in LoadSelectors emits currentChanged, so the grid is redrawn only
    // outside Filling_.
    connect(Tabs_, &QTabBar::currentChanged, this, [this] {
        if (!Filling_) ShowGrid();
    });
    layout->addWidget(Tabs_);
}

void TWeeklyOverview::BuildToolBar() {
    ToolBar_ = MakePageToolBar(this, QStringLiteral("tbHome"), QStringLiteral("周表工具栏"));
    SelGrade_ = new QComboBox;
    SelGrade_->setObjectName(QStringLiteral("selGrade"));
    SelGrade_->setMinimumWidth(80);
    AddCaptioned(ToolBar_, QStringLiteral("年级"), SelGrade_);
    // As with the tabs, clearing and refilling grades in LoadSelectors must not redraw the grid on
    // every index change.
    connect(SelGrade_, &QComboBox::currentIndexChanged, this, [this] {
        if (!Filling_) ShowGrid();
    });

    SelDate_ = new QDateEdit(QDate::currentDate());
    SelDate_->setObjectName(QStringLiteral("selDate"));
    SelDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    SelDate_->setCalendarPopup(true);
    if (auto* text = SelDate_->findChild<QLineEdit*>()) text->setReadOnly(true);  // the day comes from the calendar
    AddCaptioned(ToolBar_, QStringLiteral("日期"), SelDate_);
    connect(SelDate_, &QDateEdit::dateChanged, this, [this] {
        if (!Filling_) DateChanged();
    });

    SelSchoolWeek_ = new QComboBox;
    SelSchoolWeek_->setObjectName(QStringLiteral("selSchoolWeek"));
    SelSchoolWeek_->setMinimumWidth(130);
    // This single entry remains until FillWeekCombo fills the list.
    SelSchoolWeek_->addItem(QStringLiteral("N/A"));
    AddCaptioned(ToolBar_, QStringLiteral("学周"), SelSchoolWeek_);
    // activated fires only for the operator's choice, and FillWeekCombo additionally blocks the
    // combo's signals while refilling it.
    connect(SelSchoolWeek_, &QComboBox::activated, this, &TWeeklyOverview::WeekChosen);

    BtnPrevWeek_ = new QToolButton;
    BtnPrevWeek_->setObjectName(QStringLiteral("btnPrevWeek"));
    BtnPrevWeek_->setText(QStringLiteral("上周"));
    BtnPrevWeek_->setAccessibleName(QStringLiteral("上周"));
    BtnPrevWeek_->setIcon(ThemeIcon("go-previous", QStyle::SP_ArrowLeft));
    BtnPrevWeek_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtnPrevWeek_->setShortcut(QKeySequence(QStringLiteral("Alt+Left")));
    BtnNextWeek_ = new QToolButton;
    BtnNextWeek_->setObjectName(QStringLiteral("btnNextWeeik"));
    BtnNextWeek_->setText(QStringLiteral("下周"));
    BtnNextWeek_->setAccessibleName(QStringLiteral("下周"));
    BtnNextWeek_->setIcon(ThemeIcon("go-next", QStyle::SP_ArrowRight));
    BtnNextWeek_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtnNextWeek_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
    BtnNextWeek_->setShortcut(QKeySequence(QStringLiteral("Alt+Right")));
    ToolBar_->addWidget(BtnPrevWeek_);
    ToolBar_->addWidget(BtnNextWeek_);
    // Moves to the Monday of the previous or next week: from a Wednesday, the week's Monday minus
    // 7 days. SetDate goes through dateChanged, so the grid and the week list follow.
    auto moveWeek = [this](int days) { SetDate(ToQDate(ToDate(Date()).Monday().AddDays(days))); };
    connect(BtnPrevWeek_, &QToolButton::clicked, this, [moveWeek] { moveWeek(-7); });
    connect(BtnNextWeek_, &QToolButton::clicked, this, [moveWeek] { moveWeek(7); });

    AcShowGrid_ = new QAction(ThemeIcon("view-refresh", QStyle::SP_BrowserReload), QStringLiteral("表格显示"), this);
    AcShowGrid_->setObjectName(QStringLiteral("acShowGrid"));
    AcShowGrid_->setShortcut(QKeySequence(Qt::Key_F5));
    AcShowGrid_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AcShowGrid_->setToolTip(QStringLiteral("刷新周表 (F5)"));
    addAction(AcShowGrid_);
    ToolBar_->addSeparator();
    ToolBar_->addAction(AcShowGrid_);
    if (QWidget* button = ToolBar_->widgetForAction(AcShowGrid_)) button->setAccessibleName(AcShowGrid_->text());
    connect(AcShowGrid_, &QAction::triggered, this, &TWeeklyOverview::ShowGrid);

    BtnExport_ = MakeExportButton(this, QStringLiteral("Sheet"), [this] { ChooseExportFile(); }, [this] { PrintSheet(); });
    ToolBar_->addWidget(BtnExport_);
}

TWeeklyOverview::~TWeeklyOverview() = default;

QDate TWeeklyOverview::Date() const { return SelDate_->date(); }

void TWeeklyOverview::SetDate(const QDate& date) { SelDate_->setDate(date); }

// Runs only on the first show: it fills the pickers and draws the grid, so no database read
// happens before the page is visible.
void TWeeklyOverview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Shown_) return;
    Shown_ = true;
    LoadSelectors();
    ShowGrid();
}

// Reads the weekly table with category 0, grade 0 and default rights, and uses only its lists of
// grades and categories. Each tab keeps its category id as tab data, and categories whose Visibled
// is false get an asterisk. A remembered grade and category are restored when still offered;
// otherwise the first of each is chosen.
void TWeeklyOverview::LoadSelectors() {
    Filling_ = true;
    const QVariant grade = SelGrade_->currentData();
    const QVariant category = Tabs_->count() > 0 ? Tabs_->tabData(Tabs_->currentIndex()) : QVariant();
    SelGrade_->clear();
    while (Tabs_->count() > 0) Tabs_->removeTab(0);
    try {
        orvanta::TSchoolContext school = State_.School();
        const orvanta::TWeeklyTable table = orvanta::ReadWeeklyTable(school, orvanta::TUserRights{}, 0, 0, ToDate(Date()));
        for (const orvanta::TGradeChoice& choice : table.Grades) SelGrade_->addItem(FromUtf8(choice.Name), choice.GradeID);
        for (const orvanta::TCategoryChoice& choice : table.Categories) {
            const int tab = Tabs_->addTab(FromUtf8(choice.Name) + (choice.Visibled ? QString() : QStringLiteral("*")));
            Tabs_->setTabData(tab, choice.CategoryID);
        }
    } catch (const std::exception& error) {
        // A failed read is logged and leaves both lists empty, so ShowGrid then draws an empty
        // sheet.
        State_.MainDb->LogError(std::string("周评分总览读取失败：") + error.what());
    }
    // What was chosen stays chosen when it is still offered.
    SelGrade_->setCurrentIndex(std::max(0, SelGrade_->findData(grade)));
    for (int tab = 0; tab < Tabs_->count(); ++tab)
        if (Tabs_->tabData(tab) == category) Tabs_->setCurrentIndex(tab);
    FillWeekCombo(Date());
    Filling_ = false;
}

// Rebuilds the school-week list for date, with the combo's signals blocked during the refill. When
// the list cannot be read, it holds only N/A.
void TWeeklyOverview::FillWeekCombo(const QDate& date) {
    const QSignalBlocker quiet(SelSchoolWeek_);
    SelSchoolWeek_->clear();
    try {
        // SelectedIndex, as returned by WeekCombo, picks the entry for this date.
        const orvanta::TWeekCombo combo = State_.MainDb->WeekCombo(ToDate(date));
        for (const std::string& item : combo.Items) SelSchoolWeek_->addItem(FromUtf8(item));
        SelSchoolWeek_->setCurrentIndex(combo.SelectedIndex);
    } catch (const std::exception&) {
        SelSchoolWeek_->addItem(QStringLiteral("N/A"));
    }
}

void TWeeklyOverview::DateChanged() {
    ShowGrid();
    FillWeekCombo(Date());
}

void TWeeklyOverview::WeekChosen(int index) {
    if (index <= 0) return;  // the term's title: no week
    const QString item = SelSchoolWeek_->itemText(index);
    // Entries are read as a label, a space and the Monday in yyyy-MM-dd form, so the date is
    // everything after the first space. An entry that does not parse is ignored.
    const QDate monday = QDate::fromString(item.mid(item.indexOf(QLatin1Char(' ')) + 1), QStringLiteral("yyyy-MM-dd"));
    if (!monday.isValid()) return;
    // Filling_ stops dateChanged from running DateChanged, which would refill the week list under
    // the operator's choice; the grid is drawn once, explicitly.
    Filling_ = true;
    SelDate_->setDate(monday);
    Filling_ = false;
    ShowGrid();
}

// Disables the whole window while reading on the UI thread, so no input arrives meanwhile. Without
// tabs or grades it passes ids of -1, which draws an empty table for the chosen week.
void TWeeklyOverview::ShowGrid() {
    QWidget* window = this->window();
    window->setEnabled(false);
    if (Tabs_->count() > 0 && SelGrade_->count() > 0) {
        BuildWeekTable(Tabs_->tabData(Tabs_->currentIndex()).toInt(), SelGrade_->currentData().toInt(), Date());
    } else {
        BuildWeekTable(-1, -1, Date());
    }
    window->setEnabled(true);
}

// A negative category skips the database and draws a table with only its Monday set. When a read
// fails, the failure is logged and the rows are cleared, so an empty sheet is drawn.
void TWeeklyOverview::BuildWeekTable(int categoryId, int gradeId, const QDate& date) {
    orvanta::TWeeklyTable table;
    table.Monday = ToDate(date).Monday();
    if (categoryId >= 0) {
        try {
            orvanta::TSchoolContext school = State_.School();
            table = orvanta::ReadWeeklyTable(school, orvanta::TUserRights{}, categoryId, gradeId, ToDate(date));
        } catch (const std::exception& error) {
            State_.MainDb->LogError(std::string("周评分总览读取失败：") + error.what());
            table.Rows.clear();
        }
    }
    FillSheet(table, date);
}

// Clears the grid, stores a copy of table in Table_ for export and printing, and draws one column
// per school day and one row per class. Each column title is the day name above its date, and the
// chosen day's title and cells are bold.
void TWeeklyOverview::FillSheet(const orvanta::TWeeklyTable& table, const QDate& date) {
    Sheet_->clear();
    const int days = table.DayCount;
    const int chosenDay = date.dayOfWeek() - 1;  // Monday 0; Saturday and Sunday fall outside the columns
    Table_ = std::make_unique<orvanta::TWeeklyTable>(table);
    // With DayCount 5, a Saturday (index 5) stores -1; with DayCount 6, it stays 5.
    ChosenDay_ = chosenDay < days ? chosenDay : -1;
    Sheet_->setColumnCount(days);
    Sheet_->setRowCount(static_cast<int>(table.Rows.size()));
    QFont bold = Sheet_->font();
    bold.setBold(true);
    for (int c = 0; c < days; ++c) {
        const orvanta::TDate day = table.Monday.AddDays(c);
        // DayNames is indexed by column, so it must hold at least DayCount names.
        auto* title = new QTableWidgetItem(FromUtf8(orvanta::DayNames[static_cast<std::size_t>(c)]) +
                                           QStringLiteral("\r\n") + FromUtf8(day.Iso()));
        if (c == chosenDay) title->setFont(bold);
        Sheet_->setHorizontalHeaderItem(c, title);
    }
    // The in-memory grade list is used by ClassDisplayName to build each row's label.
    const auto grades = State_.Lists.Grades.Get();
    for (int r = 0; r < static_cast<int>(table.Rows.size()); ++r) {
        const orvanta::TWeeklyTableRow& row = table.Rows[static_cast<std::size_t>(r)];
        Sheet_->setVerticalHeaderItem(
            r, new QTableWidgetItem(FromUtf8(orvanta::ClassDisplayName(*grades, 1, 0, table.GradeName,
                                                                        std::to_string(row.NO), false, row.Name))));
        // Columns beyond a row's own day list stay empty, as do days without marks.
        for (int c = 0; c < days && c < static_cast<int>(row.Days.size()); ++c) {
            const std::vector<orvanta::TMarkEntry>& marks = row.Days[static_cast<std::size_t>(c)];
            if (marks.empty()) continue;
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            if (c == chosenDay) cell->setFont(bold);
            // Per-period categories show the average mark in a separate colour. The tooltip lists
            // each mark as period-score separated by spaces, for example 1-9 3-8, and
            // ShowCellDetail parses that tooltip.
            if (table.PerPeriod) {
                QStringList hint;
                for (const orvanta::TMarkEntry& mark : marks)
                    hint << QStringLiteral("%1-%2").arg(mark.Period).arg(FromUtf8(mark.Score));
                cell->setText(FromUtf8(orvanta::FormatHundredths(orvanta::AverageScore(marks))));
                cell->setToolTip(hint.join(QLatin1Char(' ')));
                cell->setForeground(kAverageColour);
            } else {
                // Several whole-day marks: the last entered counts.
                cell->setText(FromUtf8(marks.back().Score));
            }
            Sheet_->setItem(r, c, cell);
        }
    }
}

namespace {

// Builds the same week sheet ExportSheet uses, dated today, as document content for printing.
orvanta::TDocumentContent PrintedSheet(const orvanta::TWeeklyTable& table, const orvanta::TServiceState& state) {
    return orvanta::WeekSheetContent(orvanta::MakeWeekSheet(table, state.Layout, orvanta::TDate::Today()));
}

}  // namespace

// Fails with the no-document message until a table of a real category has been drawn, since the
// empty table ShowGrid draws has no positive CategoryID. The sheet is built once. SaveDocument
// receives it as content and as a writer that writes .xlsx for Xlsx and .docx for any other format
// it passes.
bool TWeeklyOverview::ExportSheet(const QString& path, QString* error) {
    if (!Table_ || Table_->CategoryID <= 0) {
        *error = QString::fromUtf8(orvanta::ENoActiveDocument().what());
        return false;
    }
    const orvanta::TWeekSheet sheet = orvanta::MakeWeekSheet(*Table_, State_.Layout, orvanta::TDate::Today());
    const auto write = [&](orvanta::TDocumentFormat format, const std::filesystem::path& file) {
        if (format == orvanta::TDocumentFormat::Xlsx) {
            orvanta::WriteWeekSheetXlsx(sheet, file);
        } else {
            orvanta::WriteWeekSheetDocx(sheet, file);
        }
    };
    return SaveDocument(path, [&] { return orvanta::WeekSheetContent(sheet); }, write, error);
}

void TWeeklyOverview::ChooseExportFile() {
    // The suggested name joins the grade, the category tab's text and the date; with no tabs, the
    // category part is empty.
    const QString suggested = QStringLiteral("周评分表_%1_%2_%3")
                                  .arg(SelGrade_->currentText(),
                                       Tabs_->count() > 0 ? Tabs_->tabText(Tabs_->currentIndex()) : QString(),
                                       Date().toString(QStringLiteral("yyyyMMdd")));
    const QString path = ChooseDocumentFile(this, QStringLiteral("导出周评分表"), suggested);
    if (path.isEmpty()) return;
    QString error;
    // Saving runs on the UI thread here.
    if (!ExportSheet(path, &error))
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle), QStringLiteral("导出失败：") + error);
}

void TWeeklyOverview::PrintSheet() {
    // The same condition ExportSheet uses to refuse a save.
    if (!Table_ || Table_->CategoryID <= 0) {
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle), QStringLiteral("文档不存在"));
        return;
    }
    PrintDocument(PrintedSheet(*Table_, State_), this);
}

// Turns a tooltip such as 1-9 3-8 into the lines 第1节, a tab and 9, then 第3节, a tab and 8, each
// preceded by a line break. Items without a dash are skipped, and only the first dash splits an
// item.
QString TWeeklyOverview::PeriodListText(const QString& hint) {
    QString text;
    for (const QString& item : hint.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int dash = item.indexOf(QLatin1Char('-'));
        if (dash < 0) continue;
        text += QStringLiteral("\r\n第") + item.left(dash) + QStringLiteral("节\t") + item.mid(dash + 1);
    }
    return text;
}

void TWeeklyOverview::ShowCellDetail(int row, int column) {
    const QTableWidgetItem* cell = Sheet_->item(row, column);
    // Only per-period cells carry a tooltip, so whole-day and empty cells show nothing.
    if (!cell || cell->toolTip().isEmpty()) return;
    // trimmed drops the line break that PeriodListText puts before the first item.
    QMessageBox::information(this, QString::fromUtf8(kProgramTitle), PeriodListText(cell->toolTip()).trimmed());
}

}  // namespace orvanta::console
