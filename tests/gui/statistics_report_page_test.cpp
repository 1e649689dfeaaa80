// The console's statistics report as the operator uses it: a grade, a range and ticked categories, the
// report built off the UI thread and shown in its tables (averages, totals, shared ranks), the offered
// ranges, the refusals said in a box, and the report saved as .pdf, .xlsx and .docx and read back by
// independent readers; a save that cannot be written leaves nothing behind.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>
#include <set>

#include "admin/main_window.h"
#include "admin/statistics_report_page.h"
#include "disk_faults.h"
#include "editor_fixture.h"
#include "host/host.h"
#include "read_back.h"
#include "school/statistics_report.h"

namespace orvanta::test {
namespace {

using console::TStatisticsReportPage;

// The grade key that SetUp's classes and AddMark's marks are written under; BuildWeek finds the
// grade selector's entry by this value as item data.
constexpr int kJunior1 = 10;  // 初一

// Every test starts with one calendar, three active classes in grade 10, the console shown on the
// work area and the report page opened through acReport, so each test body begins on a visible
// page.
class StatisticsReportPageTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Dates are stored as julianday numbers, the same form AddMark writes; the first term runs
        // over the test week of 2030-09-16, and the report's TermTitle is later expected not to be
        // empty.
        Exec("insert into Annual(Name,Term1StartDate,Term1EndDate) values('2030学年',julianday('2030-09-02'),"
             "julianday('2031-01-24'))");
        // Three classes numbered 1 to 3 in grade 10; the summary expects them as 初一(1)班 to 初一(3)班
        // in that order.
        Exec("insert into Class(GradeID,NO,Name,Actived) values(10,1,'一班',1),(10,2,'二班',1),(10,3,'三班',1)");
        // The rows were inserted straight into the database, so the host's lists are reloaded
        // before the page is opened and reads its selectors.
        Session->Host().ReloadDomainLists();
        Window().ShowOnWorkArea();
        Window().Action("acReport")->trigger();
        Page = Window().ReportPage();
        ASSERT_NE(Page, nullptr);
        // Waiting for visibility keeps the tests from touching the page before it is shown.
        ASSERT_TRUE(WaitUntil([&] { return Page->isVisible(); }));
    }

    console::TMainWindow& Window() { return Session->Window(); }

    // Writes one mark in grade 10, period 0, with both CreateDate and MarkDateTime at 08:00 on the
    // given day; score is spliced into the SQL as text, so it must be a numeric literal such as
    // "5".
    void AddMark(int category, int classId, const char* score, const char* day) {
        Exec(std::string("insert into Mark(CategoryID,GradeID,ClassID,Period,Score,CreateDate,MarkDateTime) values(") +
             std::to_string(category) + ",10," + std::to_string(classId) + ",0," + score + ",julianday('" + day +
             " 08:00:00'),julianday('" + day + " 08:00:00'))");
    }

    // Sets every item's check from its Qt::UserRole data: checked when that key is in the set,
    // unchecked otherwise, so earlier ticks never linger; an empty set unticks all.
    void TickOnly(const std::set<int>& categories) {
        for (int row = 0; row < Page->CategoryList()->count(); ++row) {
            QListWidgetItem* item = Page->CategoryList()->item(row);
            item->setCheckState(categories.count(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    }

    // Chooses grade (0: all) and the week of 2030-09-16, ticks the categories and builds.
    void BuildWeek(int grade, const std::set<int>& categories) {
        // If the grade is not offered, findData gives -1 and the selector is left with no current
        // item.
        Page->GradeSelector()->setCurrentIndex(Page->GradeSelector()->findData(grade));
        // 2030-09-16 is a Monday and 09-20 the Friday, so the range is exactly one five-day week;
        // the weekly table's heading 第1周 09-16至09-20 comes from it.
        Page->SetRange(QDate(2030, 9, 16), QDate(2030, 9, 20));
        TickOnly(categories);
        // The spy is created before the trigger so that a Finished emitted at once is still
        // counted; otherwise the assert waits up to 20 s for the worker's signal.
        QSignalSpy finished(Page, &TStatisticsReportPage::Finished);
        Page->BuildAction()->trigger();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    }

    // Presses 生成报表 expecting a refusal; the box's text.
    QString BuildExpectingMessage() {
        // The answer presses OK on the next message box and keeps its text; the wait needs both
        // the box and Finished, so the refused build has ended before the caller goes on.
        TDialogAnswer answer(test::Press(QMessageBox::Ok));
        QSignalSpy finished(Page, &TStatisticsReportPage::Finished);
        Page->BuildAction()->trigger();
        EXPECT_TRUE(WaitUntil([&] { return answer.Seen() && finished.count() > 0; }));
        return answer.Text();
    }

    // qobject_cast yields null if a tab holds something other than a table.
    QTableWidget* Grid(int index) { return qobject_cast<QTableWidget*>(Page->Tables()->widget(index)); }
    // A cell without an item reads as an empty string, so blank or spanned cells compare instead
    // of dereferencing null.
    static QString CellText(QTableWidget* grid, int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    }

    TStatisticsReportPage* Page = nullptr;
};

// Class 1 scores 5 + 4 and class 2 scores 4 + 5: both total 9.00 and share rank 1; class 3 has
// only 3 in category 1, so its total is 3.00 and its rank is 3, not 2, after the tie.
TEST_F(StatisticsReportPageTest, AWeeksReportShowsAveragesTotalsAndSharedRanks) {
    AddMark(1, 1, "5", "2030-09-16");
    AddMark(2, 1, "4", "2030-09-17");
    AddMark(1, 2, "4", "2030-09-16");
    AddMark(2, 2, "5", "2030-09-18");
    AddMark(1, 3, "3", "2030-09-16");
    AddMark(1, 3, "9", "2030-09-23");  // the next week: outside the range
    BuildWeek(kJunior1, {1, 2});
    ASSERT_NE(Page->Report(), nullptr);
    // One 总评 summary tab plus one weekly tab per grade in the report; only 初一 has classes here.
    ASSERT_EQ(Page->Tables()->count(), 2);
    EXPECT_EQ(Page->Tables()->tabText(0), "总评");
    EXPECT_EQ(Page->Tables()->tabText(1), "初一");

    QTableWidget* summary = Grid(0);
    // One heading row plus three class rows; six columns: grade, class, the two ticked categories,
    // total and rank.
    ASSERT_EQ(summary->rowCount(), 4);
    ASSERT_EQ(summary->columnCount(), 6);
    const QStringList heading = {"年级", "班级", "课间操", "眼保健操", "总分", "名次"};
    for (int column = 0; column < heading.size(); ++column) EXPECT_EQ(CellText(summary, 0, column), heading[column]);
    EXPECT_EQ(CellText(summary, 1, 0), "初一");
    EXPECT_EQ(summary->rowSpan(1, 0), 3) << "the grade's name spans its classes";
    // Class 3 has no mark in category 2, which is shown as 0.00 rather than left blank.
    const struct {
        int Row;
        const char* Class;
        const char* First;
        const char* Second;
        const char* Total;
        const char* Rank;
    } expected[] = {
        {1, "初一(1)班", "5.00", "4.00", "9.00", "1"},
        {2, "初一(2)班", "4.00", "5.00", "9.00", "1"},
        {3, "初一(3)班", "3.00", "0.00", "3.00", "3"},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.Class);
        EXPECT_EQ(CellText(summary, row.Row, 1), row.Class);
        EXPECT_EQ(CellText(summary, row.Row, 2), row.First);
        EXPECT_EQ(CellText(summary, row.Row, 3), row.Second);
        EXPECT_EQ(CellText(summary, row.Row, 4), row.Total);
        EXPECT_EQ(CellText(summary, row.Row, 5), row.Rank);
    }
    // The weekly table: one week, the two categories and their sum, classes across.
    QTableWidget* weekly = Grid(1);
    // A heading row, one row per ticked category and the 汇总 row; column 2 is class 1, whose sum is
    // 5 + 4 = 9.00.
    ASSERT_EQ(weekly->rowCount(), 4);
    // The week cell holds its label and its MM-DD range on two lines.
    EXPECT_EQ(CellText(weekly, 1, 0), "第1周\n09-16至09-20");
    EXPECT_EQ(CellText(weekly, 3, 1), "汇总");
    EXPECT_EQ(CellText(weekly, 3, 2), "9.00");

    const TStatisticsReport& report = *Page->Report();
    // rfind with position 0 only checks that RangeText starts with the range; any text after it is
    // not checked.
    EXPECT_EQ(report.RangeText.rfind("2030-09-16 至 2030-09-20", 0), 0u) << report.RangeText;
    EXPECT_FALSE(report.TermTitle.empty());
}

// Grade 11 gets a class, so an all-grades build shows the summary, a 初一 tab and a 初二 tab.
TEST_F(StatisticsReportPageTest, AllGradesAndTheOfferedRanges) {
    Exec("insert into Class(GradeID,NO,Name,Actived) values(11,1,'一班',1)");
    Session->Host().ReloadDomainLists();
    // The selectors are refilled explicitly after the host's lists were reloaded, and only then is
    // the new grade looked for.
    Page->LoadSelectors();
    EXPECT_EQ(Page->GradeSelector()->itemText(0), "全部年级");
    // Index 0 is 全部年级, so a real grade's entry can be found no earlier than index 1.
    EXPECT_GE(Page->GradeSelector()->findData(11), 1) << "a grade with classes is offered once it has them";
    AddMark(1, 1, "5", "2030-09-16");
    BuildWeek(0, {1});
    ASSERT_EQ(Page->Tables()->count(), 3) << "the summary and one weekly table per grade";
    EXPECT_EQ(Page->Tables()->tabText(2), "初二");
    // One heading row, grade 10's three classes and grade 11's one class: 5 rows.
    EXPECT_EQ(Grid(0)->rowCount(), 5);

    // 本周 is chosen at first; a range from the list sets both dates; dates of one's own read 自选日期.
    const TDaySpan thisWeek = SchoolWeekOf(TDate::Today(), 5);
    const int index = Page->RangeSelector()->findText("上周");
    ASSERT_GE(index, 0);
    Page->RangeSelector()->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it to run the page's handler.
    emit Page->RangeSelector()->activated(index);
    EXPECT_EQ(Page->StartDate()->date().toString(Qt::ISODate).toStdString(), thisWeek.First.AddDays(-7).Iso());
    EXPECT_EQ(Page->EndDate()->date().toString(Qt::ISODate).toStdString(), thisWeek.Last.AddDays(-7).Iso());
    // With the end moved by one day, the dates no longer match any offered range, so the selector
    // shows 自选日期.
    Page->EndDate()->setDate(Page->EndDate()->date().addDays(1));
    EXPECT_EQ(Page->RangeSelector()->currentText(), "自选日期");
    // The Annual row inserted in SetUp must appear as its name followed by 第1学期.
    EXPECT_GE(Page->RangeSelector()->findText("2030学年 第1学期"), 0) << "the calendar's terms are offered";
}

// After a good build, three refused builds must each show a box; the report already shown stays in
// its two tabs and the window ends enabled.
TEST_F(StatisticsReportPageTest, RefusedChoicesAreSaidAndKeepTheReportShown) {
    AddMark(1, 1, "5", "2030-09-16");
    BuildWeek(kJunior1, {1});
    ASSERT_NE(Page->Report(), nullptr);

    TickOnly({});
    EXPECT_EQ(BuildExpectingMessage(), "请至少勾选一个评分项目。");
    TickOnly({1});
    // The end date comes before the start date; only a non-empty message is required.
    Page->SetRange(QDate(2030, 9, 20), QDate(2030, 9, 16));
    EXPECT_FALSE(BuildExpectingMessage().isEmpty()) << "an end before the start";
    // Two years, about 104 weeks, is too many for one report; the box text is only checked to
    // contain 53.
    Page->SetRange(QDate(2029, 1, 1), QDate(2031, 1, 1));
    EXPECT_TRUE(BuildExpectingMessage().contains("53")) << "more weeks than a report holds";
    EXPECT_EQ(Page->Tables()->count(), 2) << "the report shown stays";
    EXPECT_TRUE(Window().isEnabled());
}

// The format follows the file's extension; each saved file is read back by a separate reader, and
// a .txt name is refused with a 不支持的文件类型 message.
TEST_F(StatisticsReportPageTest, TheReportSavedInEveryFormatReadsBack) {
    AddMark(1, 1, "5", "2030-09-16");
    AddMark(1, 2, "4", "2030-09-16");
    BuildWeek(kJunior1, {1});
    QString error;

    const std::filesystem::path pdf = Dir.Path() / "报表.pdf";
    ASSERT_TRUE(Page->ExportReport(QString::fromStdString(pdf.string()), &error)) << error.toStdString();
    // The PDF's text must carry the title, the grade, a class, a category, a score as 5.00, the
    // rank heading and the 制表日期 line.
    const std::string text = ReadPdfText(pdf);
    for (const char* expected : {"评分统计报表", "初一", "初一(1)班", "课间操", "5.00", "名次", "制表日期"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    const std::filesystem::path xlsx = Dir.Path() / "报表.xlsx";
    ASSERT_TRUE(Page->ExportReport(QString::fromStdString(xlsx.string()), &error)) << error.toStdString();
    // The workbook reader yields sheets whose cells carry a type and a value; a cell of type "n"
    // holding 5 shows that scores are stored as numbers.
    const nlohmann::json book = ReadWorkbook(xlsx);
    ASSERT_FALSE(book["sheets"].empty());
    bool numberFive = false, className = false;
    for (const auto& cell : book["sheets"][0]["cells"]) {
        if (cell["value"] == "初一(1)班") className = true;
        if (cell["type"] == "n" && cell["value"] == 5) numberFive = true;
    }
    EXPECT_TRUE(className);
    EXPECT_TRUE(numberFive) << "scores are numbers, not texts";

    const std::filesystem::path docx = Dir.Path() / "报表.docx";
    ASSERT_TRUE(Page->ExportReport(QString::fromStdString(docx.string()), &error)) << error.toStdString();
    const nlohmann::json word = ReadWordFile(docx);
    // The whole dump is searched, so the check does not depend on how the reader lays out
    // paragraphs and tables.
    EXPECT_NE(word.dump().find("初一(2)班"), std::string::npos);
    EXPECT_NE(word.dump().find("4.00"), std::string::npos);

    EXPECT_FALSE(Page->ExportReport(QString::fromStdString((Dir.Path() / "报表.txt").string()), &error));
    EXPECT_TRUE(error.startsWith("不支持的文件类型"));
}

// The menu action asks for a file in the save dialog, writes off the UI thread and signals
// Finished when done; the window must be enabled again afterwards.
TEST_F(StatisticsReportPageTest, TheExportMenuSavesThroughTheSaveDialogOffTheUiThread) {
    AddMark(1, 1, "5", "2030-09-16");
    BuildWeek(kJunior1, {1});
    auto* save = Page->findChild<QAction*>("acExportReport");
    ASSERT_NE(save, nullptr);
    const std::filesystem::path file = Dir.Path() / "菜单导出.pdf";
    {
        TDialogAnswer answer(ChooseFile(file));
        QSignalSpy finished(Page, &TStatisticsReportPage::Finished);
        save->trigger();
        ASSERT_TRUE(WaitUntil([&] { return answer.Seen() && finished.count() > 0; }));
    }
    EXPECT_TRUE(Window().isEnabled());
    EXPECT_NE(ReadPdfText(file).find("初一(1)班"), std::string::npos);

    // A disk that fills up while the pool thread writes: the box says so and no file is left.
    const std::filesystem::path full = Dir.Path() / "满盘";
    std::filesystem::create_directory(full);
    // The answers are given in order: the file chosen in the save dialog, then OK on the failure
    // box.
    TDialogAnswer answer({ChooseFile(full / "报表.xlsx"), test::Press(QMessageBox::Ok)});
    QSignalSpy finished(Page, &TStatisticsReportPage::Finished);
    {
        // Per the comment above, the limit stands in for a disk that fills up; the block closes
        // only after the wait, so the limit covers the whole background write.
        TFileSizeLimit limit(1000);
        save->trigger();
        ASSERT_TRUE(WaitUntil([&] { return answer.Seen() && finished.count() > 0; }));
    }
    EXPECT_TRUE(answer.Text().startsWith("导出失败：")) << answer.Text().toStdString();
    // Neither a partial file nor any other file may remain in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(full));
}

TEST_F(StatisticsReportPageTest, ASaveThatCannotBeWrittenSaysWhyAndLeavesNoFile) {
    QString error;
    EXPECT_FALSE(Page->ExportReport(QString::fromStdString((Dir.Path() / "报表.xlsx").string()), &error));
    // With no report built yet, ExportReport fails and reports 文档不存在 through the error pointer.
    EXPECT_EQ(error, "文档不存在") << "nothing built yet";

    AddMark(1, 1, "5", "2030-09-16");
    BuildWeek(kJunior1, {1});
    // A folder that does not exist makes the save fail with some message.
    EXPECT_FALSE(Page->ExportReport(QString::fromStdString((Dir.Path() / "没有的文件夹" / "报表.docx").string()), &error));
    EXPECT_FALSE(error.isEmpty());

    const std::filesystem::path folder = Dir.Path() / "exports";
    std::filesystem::create_directory(folder);
    // Each format in turn is written under the size limit: it must fail, give a message and leave
    // the folder empty; the limit ends before the checks run.
    for (const char* name : {"报表.pdf", "报表.xlsx", "报表.docx"}) {
        SCOPED_TRACE(name);
        bool written = true;
        {
            TFileSizeLimit limit(1000);
            written = Page->ExportReport(QString::fromStdString((folder / name).string()), &error);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

}  // namespace
}  // namespace orvanta::test
