// The console's scoring statistics report (评分统计报表): the operator picks a grade or all grades, a
// range (a school week, a month, a term or two dates) and the categories, and sees the report the
// site's statistics page shows: every class's range averages, total and rank, and each grade's weekly
// averages. It is saved as .pdf, .xlsx or .docx, or printed.
#pragma once

#include <QDate>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace orvanta {
struct TServiceState;
struct TStatisticsReport;
}  // namespace orvanta

namespace orvanta::console {

// Thread-safety: a widget of the UI thread. Building a report (it reads the database) and saving it run
// on a pool thread while the window is disabled; the result comes back to the UI thread.
class TStatisticsReportPage : public QWidget {
    Q_OBJECT
public:
    explicit TStatisticsReportPage(orvanta::TServiceState& state, QWidget* parent = nullptr);
    ~TStatisticsReportPage() override;

    // Refills the grades, ranges and categories from the lists in memory, keeping the choices that
    // still exist. The report shown stays as it was made.
    void LoadSelectors();
    // "生成报表": builds the report of the current choices. Finished follows every build (also a refused
    // one) and every save from the 导出 menu.
    void BuildReport();
    // Saves the report shown to path (the format by its suffix: .pdf, .xlsx or .docx); false with the
    // reason in error ("文档不存在" before any report was built). The 导出 menu does the same on a pool
    // thread, since the PDF of every grade over a term takes seconds to lay out.
    [[nodiscard]] bool ExportReport(const QString& path, QString* error);

    void SetRange(const QDate& first, const QDate& last);
    const orvanta::TStatisticsReport* Report() const { return Report_.get(); }
    QComboBox* GradeSelector() const { return SelGrade_; }
    QComboBox* RangeSelector() const { return SelRange_; }
    QDateEdit* StartDate() const { return SelStart_; }
    QDateEdit* EndDate() const { return SelEnd_; }
    QListWidget* CategoryList() const { return LstCategories_; }
    QTabWidget* Tables() const { return Tables_; }
    QAction* BuildAction() const { return AcBuild_; }

signals:
    void Finished();

private:
    void BuildToolBar();
    void RangeChosen(int index);
    void DatesEdited();
    std::vector<int> CheckedCategories() const;
    void ShowReport(std::shared_ptr<const orvanta::TStatisticsReport> report);
    void ChooseExportFile();
    void PrintReport();

    orvanta::TServiceState& State_;
    QToolBar* ToolBar_ = nullptr;
    QComboBox* SelGrade_ = nullptr;
    QComboBox* SelRange_ = nullptr;
    QDateEdit* SelStart_ = nullptr;
    QDateEdit* SelEnd_ = nullptr;
    QAction* AcBuild_ = nullptr;
    QToolButton* BtnExport_ = nullptr;
    QListWidget* LstCategories_ = nullptr;
    QLabel* LblTitle_ = nullptr;
    QTabWidget* Tables_ = nullptr;
    QLabel* LblFooter_ = nullptr;
    // Shared with a save still running on a pool thread when a new report replaces it.
    std::shared_ptr<const orvanta::TStatisticsReport> Report_;
    bool Filling_ = false;
    bool Loaded_ = false;  // the first filling ticks every category and chooses 本周
};

}  // namespace orvanta::console
