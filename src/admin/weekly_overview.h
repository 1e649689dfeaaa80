// The console's home page: the weekly table of one category and grade over one school week, as the
// site shows it, in a sheet with the school days as columns and the grade's classes as rows.
#pragma once

#include <QDate>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QTabBar;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace orvanta {
struct TServiceState;
struct TWeeklyTable;
}  // namespace orvanta

namespace orvanta::console {

// Thread-safety: a widget of the UI thread; each rebuild reads the database in one read transaction.
class TWeeklyOverview : public QWidget {
    Q_OBJECT
public:
    explicit TWeeklyOverview(orvanta::TServiceState& state, QWidget* parent = nullptr);
    ~TWeeklyOverview() override;

    // Refills the grade selector, the week list and the category tabs without rebuilding the sheet.
    void LoadSelectors();
    // "表格显示": rebuilds the sheet from the current selections.
    void ShowGrid();
    void SetDate(const QDate& date);
    QDate Date() const;

    QTableWidget* Sheet() const { return Sheet_; }
    QTabBar* CategoryTabs() const { return Tabs_; }
    QComboBox* GradeSelector() const { return SelGrade_; }
    QComboBox* WeekSelector() const { return SelSchoolWeek_; }
    QAction* ShowGridAction() const { return AcShowGrid_; }
    // Saves the sheet as shown to path (the format by its suffix: .pdf, .xlsx or .docx); false with the
    // reason in error.
    [[nodiscard]] bool ExportSheet(const QString& path, QString* error);
    // The text a double-click on a per-period cell shows ("第n节<TAB>score" lines).
    static QString PeriodListText(const QString& hint);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildToolBar();
    void FillWeekCombo(const QDate& date);
    void BuildWeekTable(int categoryId, int gradeId, const QDate& date);
    void FillSheet(const orvanta::TWeeklyTable& table, const QDate& date);
    void DateChanged();
    void WeekChosen(int index);
    void ShowCellDetail(int row, int column);
    void ChooseExportFile();
    void PrintSheet();

    orvanta::TServiceState& State_;
    QToolBar* ToolBar_ = nullptr;
    QComboBox* SelGrade_ = nullptr;
    QDateEdit* SelDate_ = nullptr;
    QComboBox* SelSchoolWeek_ = nullptr;
    QToolButton* BtnPrevWeek_ = nullptr;
    QToolButton* BtnNextWeek_ = nullptr;
    QAction* AcShowGrid_ = nullptr;
    QToolButton* BtnExport_ = nullptr;
    std::unique_ptr<orvanta::TWeeklyTable> Table_;  // what the sheet shows
    int ChosenDay_ = -1;
    QTableWidget* Sheet_ = nullptr;
    QTabBar* Tabs_ = nullptr;
    bool Filling_ = false;
    bool Shown_ = false;
};

}  // namespace orvanta::console
