// The console's weekly overview against the marks the site stores: bold weekday, the school days of a
// weekend date, the latest whole-day mark, per-period averages with their list, the week selector and
// the week buttons, F5 after a post on the site, and a rebuild after an editor's apply.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

#include "admin/main_window.h"
#include "admin/weekly_overview.h"
#include "disk_faults.h"
#include "editor_fixture.h"
#include "read_back.h"
#include "host/host.h"
#include "storage/administrator_account.h"
#include "web/service_state.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <sstream>
#include <cstdio>
#include <filesystem>

namespace orvanta::test {
namespace {

using console::TWeeklyOverview;

// Wednesday 2030-09-18 in a term that starts on Monday 2030-09-02.
const QDate kWednesday(2030, 9, 18);

// Fixture on the editor test session. It adds a term from 2030-09-02 to 2031-01-24 and two active
// classes, numbered 1 and 2, in grade 10. It then shows the main window and keeps its weekly
// overview for the tests.
class WeeklyOverviewTest : public EditorTest {
protected:
    // The order matters: the rows are inserted first, the host's domain lists are reloaded, and
    // only then is the window shown. This way the overview's selectors are built after the term
    // and classes exist.
    void SetUp() override {
        EditorTest::SetUp();
        Exec("insert into Annual(Name,Term1StartDate,Term1EndDate) values('2030学年',julianday('2030-09-02'),"
             "julianday('2031-01-24'))");
        Exec("insert into Class(GradeID,NO,Name,Actived) values(10,1,'一班',1),(10,2,'二班',1)");
        Session->Host().ReloadDomainLists();
        Window().ShowOnWorkArea();
        Overview = Window().Overview();
        ASSERT_NE(Overview, nullptr);
        // Showing the window may not make the overview visible at once, so the fixture polls
        // before any test touches the sheet.
        ASSERT_TRUE(WaitUntil([&] { return Overview->isVisible(); }));
    }

    console::TMainWindow& Window() { return Session->Window(); }

    // A mark of 初一 entered at that moment, for the moment's day.
    void AddMark(int category, int classId, int period, const char* score, const char* entered) {
        // The SQL is built by concatenation, so score must be a numeric literal. The grade is
        // always 10. CreateDate and MarkDateTime both take the same julianday of entered. Period 0
        // is the whole-day mark that the tests use for category 1.
        Exec(std::string("insert into Mark(CategoryID,GradeID,ClassID,Period,Score,CreateDate,MarkDateTime) values(") +
             std::to_string(category) + ",10," + std::to_string(classId) + "," + std::to_string(period) + "," + score +
             ",julianday('" + entered + "'),julianday('" + entered + "'))");
    }

    // Shows category (by key) of 初一 on date.
    void Show(int category, const QDate& date) {
        // It picks grade 10 by its item data and the tab whose data equals category. If no tab
        // matches, the current tab stays as it was. The date is set before ShowGrid so the rebuild
        // reads the new week.
        Overview->GradeSelector()->setCurrentIndex(Overview->GradeSelector()->findData(10));
        for (int tab = 0; tab < Overview->CategoryTabs()->count(); ++tab)
            if (Overview->CategoryTabs()->tabData(tab).toInt() == category) Overview->CategoryTabs()->setCurrentIndex(tab);
        Overview->SetDate(date);
        Overview->ShowGrid();
    }

    // A cell with no item reads as an empty string, so empty cells can be checked with isEmpty.
    QString CellText(int row, int column) {
        const QTableWidgetItem* item = Overview->Sheet()->item(row, column);
        return item ? item->text() : QString();
    }
    bool CellBold(int row, int column) {
        const QTableWidgetItem* item = Overview->Sheet()->item(row, column);
        return item && item->font().bold();
    }
    QString Title(int column) { return Overview->Sheet()->horizontalHeaderItem(column)->text(); }
    bool TitleBold(int column) { return Overview->Sheet()->horizontalHeaderItem(column)->font().bold(); }

    TWeeklyOverview* Overview = nullptr;
};

// The week shown runs Monday to Friday and has one row per class of the grade, so the two classes
// inserted in SetUp give 2 rows. A column title is the weekday, a CRLF and the date. When a
// weekend date is chosen, the sheet shows the week from the Monday before it, here 2030-09-16.
// Only a date that falls on a school day makes its column title and cells bold. For the Sunday,
// the Monday mark still shows, but nothing is bold.
TEST_F(WeeklyOverviewTest, AMondayIsBoldAndAWeekendDateShowsItsWeeksSchoolDays) {
    AddMark(1, 1, 0, "4", "2030-09-16 08:00:00");
    Show(1, QDate(2030, 9, 16));
    ASSERT_EQ(Overview->Sheet()->columnCount(), 5);
    ASSERT_EQ(Overview->Sheet()->rowCount(), 2);
    EXPECT_EQ(Title(0), "星期一\r\n2030-09-16");
    EXPECT_EQ(Title(4), "星期五\r\n2030-09-20");
    EXPECT_TRUE(TitleBold(0));
    EXPECT_FALSE(TitleBold(1));
    EXPECT_EQ(CellText(0, 0), "4");
    EXPECT_TRUE(CellBold(0, 0));
    EXPECT_EQ(Overview->Sheet()->verticalHeaderItem(0)->text(), "初一(1)班");

    Show(1, QDate(2030, 9, 22));  // a Sunday
    EXPECT_EQ(Title(0), "星期一\r\n2030-09-16");
    for (int column = 0; column < 5; ++column) EXPECT_FALSE(TitleBold(column)) << column;
    EXPECT_EQ(CellText(0, 0), "4");
    EXPECT_FALSE(CellBold(0, 0));
}

// Both class 1 marks are whole-day marks for Tuesday, column 1. The one entered at 10:00 (score 5)
// wins over the one at 08:00 (score 2). The class 2 mark has period 2, so a whole-day category
// leaves it out. Tuesday is not the chosen date, so its cell is not bold.
TEST_F(WeeklyOverviewTest, TheLaterOfTwoWholeDayMarksCountsAndPeriodMarksAreLeftOut) {
    AddMark(1, 1, 0, "2", "2030-09-17 08:00:00");
    AddMark(1, 1, 0, "5", "2030-09-17 10:00:00");
    AddMark(1, 2, 2, "3", "2030-09-17 10:00:00");
    Show(1, kWednesday);
    EXPECT_EQ(CellText(0, 1), "5");
    EXPECT_TRUE(CellText(1, 1).isEmpty()) << "a period's mark is not a whole-day category's";
    EXPECT_TRUE(CellBold(0, 1) == false);
}

// Setting Optional=1 makes category 7 the per-period kind in this test. Class 1 has periods 1 and
// 3 on Wednesday, column 2. Its cell shows (95+90)/2 = 92.5, and the tooltip holds the raw
// "period-score" pairs. The class 2 mark has period 0 and is left out.
TEST_F(WeeklyOverviewTest, APerPeriodCellShowsTheAverageWithItsPeriodsOnDoubleClick) {
    Exec("update Category set Optional=1 where CategoryID=7");
    Session->Host().ReloadDomainLists();
    AddMark(7, 1, 1, "95", "2030-09-18 08:00:00");
    AddMark(7, 1, 3, "90", "2030-09-18 10:00:00");
    AddMark(7, 2, 0, "80", "2030-09-18 10:00:00");
    Show(7, kWednesday);
    EXPECT_EQ(CellText(0, 2), "92.5");
    EXPECT_TRUE(CellBold(0, 2));
    EXPECT_EQ(Overview->Sheet()->item(0, 2)->toolTip(), "1-95 3-90");
    EXPECT_TRUE(CellText(1, 2).isEmpty()) << "a whole-day mark is not a per-period category's";
    // PeriodListText turns each pair into a CRLF, the period label, a tab and the score. The
    // dialog opened by a double-click shows that list without its leading line break.
    EXPECT_EQ(TWeeklyOverview::PeriodListText("1-95 3-90"), "\r\n第1节\t95\r\n第3节\t90");
    // The answer object presses Ok on the message box, so the double-click does not block the
    // test.
    TDialogAnswer answer(test::Press(QMessageBox::Ok));
    emit Overview->Sheet()->cellDoubleClicked(0, 2);
    ASSERT_TRUE(WaitUntil([&] { return answer.Seen(); }));
    EXPECT_EQ(answer.Text(), "第1节\t95\r\n第3节\t90");
    // The tab of a hidden category carries a "*".
    Exec("update Category set Visibled=0 where CategoryID=7");
    Session->Host().ReloadDomainLists();
    // LoadSelectors is called after the reload so the tabs are rebuilt with the category's new
    // visibility.
    Overview->LoadSelectors();
    bool starred = false;
    for (int tab = 0; tab < Overview->CategoryTabs()->count(); ++tab)
        if (Overview->CategoryTabs()->tabData(tab).toInt() == 7) starred = Overview->CategoryTabs()->tabText(tab).endsWith("*");
    EXPECT_TRUE(starred);
}

// Item 0 of the week list is the term's title. Weeks count from the term's first Monday: 09-02 is
// week 1, 09-09 is week 2, and 09-16 is week 3, the week of the Wednesday shown.
TEST_F(WeeklyOverviewTest, TheWeekListAndTheWeekButtonsMoveTheDate) {
    Show(1, kWednesday);
    QComboBox* weeks = Overview->WeekSelector();
    ASSERT_GT(weeks->count(), 3);
    EXPECT_EQ(weeks->itemText(0), "2030学年 第1学期");
    EXPECT_EQ(weeks->currentText(), "第3周 2030-09-16");
    // Activating the title item leaves the date unchanged. Activating week 1 moves the date to
    // that week's Monday.
    emit weeks->activated(0);
    EXPECT_EQ(Overview->Date(), kWednesday) << "the term's title is no week";
    emit weeks->activated(1);
    EXPECT_EQ(Overview->Date(), QDate(2030, 9, 2));
    EXPECT_EQ(Title(0), "星期一\r\n2030-09-02");

    Overview->SetDate(kWednesday);
    // From Wednesday 09-18, the previous-week button goes to the Monday of the week before
    // (09-09), not to 09-11. The week list follows the move. The next-week button then goes on to
    // Monday 09-16.
    Overview->findChild<QToolButton*>("btnPrevWeek")->click();
    EXPECT_EQ(Overview->Date(), QDate(2030, 9, 9));
    EXPECT_EQ(weeks->currentText(), "第2周 2030-09-09");
    Overview->findChild<QToolButton*>("btnNextWeeik")->click();
    EXPECT_EQ(Overview->Date(), QDate(2030, 9, 16));
}

// A real HTTP round trip: the test resets the administrator password, starts the service, signs in
// and posts scores 4 and 5 for classes 1 and 2 on Wednesday. The overview stays stale until its
// rebuild action runs. After that, an apply in the mark editor rebuilds it again on its own.
TEST_F(WeeklyOverviewTest, MarksTheSiteStoresAppearOnF5AndAnEditorsApplyRebuildsTheSheet) {
    const std::string password = ResetAdministrator(*Session->State().MainDb, "duty");
    ASSERT_TRUE(ToggleService());
    Show(1, kWednesday);
    // The columns run from Monday at 0, so Wednesday is column 2.
    const int wednesday = 2;

    // A teacher's post on the site.
    Poco::Net::HTTPClientSession client("127.0.0.1", static_cast<Poco::UInt16>(Port));
    const std::string signIn = "Username=duty&Password=" + password;
    Poco::Net::HTTPRequest login(Poco::Net::HTTPRequest::HTTP_POST, "/AuthorizeUser");
    login.setContentType("application/x-www-form-urlencoded");
    login.setContentLength(static_cast<std::streamsize>(signIn.size()));
    client.sendRequest(login) << signIn;
    Poco::Net::HTTPResponse signedIn;
    // Up to 1 MiB of the response body is drained so the same client session can send the next
    // request.
    client.receiveResponse(signedIn).ignore(1 << 20);
    std::vector<Poco::Net::HTTPCookie> cookies;
    signedIn.getCookies(cookies);
    ASSERT_FALSE(cookies.empty());
    const std::string post = "selCategory=1&txtCreateDate=2030-09-18&txtClassScore-1=4&txtClassScore-2=5";
    Poco::Net::HTTPRequest mark(Poco::Net::HTTPRequest::HTTP_POST, "/PostClassMark");
    mark.setContentType("application/x-www-form-urlencoded");
    mark.setContentLength(static_cast<std::streamsize>(post.size()));
    Poco::Net::NameValueCollection cookieHeader;
    // The cookies from the sign-in are sent back with the post, which is how the post is made as
    // the signed-in user.
    for (const auto& cookie : cookies) cookieHeader.add(cookie.getName(), cookie.getValue());
    mark.setCookies(cookieHeader);
    client.sendRequest(mark) << post;
    Poco::Net::HTTPResponse posted;
    client.receiveResponse(posted).ignore(1 << 20);
    // Two rows in Mark show that both class scores from the one post were stored.
    ASSERT_EQ(Count("select count(*) from Mark"), 2) << "the site stored the post";

    EXPECT_TRUE(CellText(0, wednesday).isEmpty()) << "the sheet is as old as its last rebuild";
    Overview->ShowGridAction()->trigger();
    EXPECT_EQ(CellText(0, wednesday), "4");
    EXPECT_EQ(CellText(1, wednesday), "5");

    console::TTableEditor& marks = OpenEditor("acAdminMark");
    // Count returns the scalar of its query, which here is the class 2 mark's MarkID. RowOfKey
    // finds that mark's row in the editor.
    const int row = RowOfKey(marks, Count("select MarkID from Mark where ClassID=2"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(SetCell(marks, row, "Score", 3));
    Press(marks, "acDBadminPost");
    EXPECT_EQ(CellText(1, wednesday), "3") << "an apply rebuilds the overview";
}

// The PDF export of the per-period sheet is read back as text. The check covers each heading and
// label string, the Wednesday column and the average 92.5.
TEST_F(WeeklyOverviewTest, TheSheetSavedAsPdfReadsBackWithItsChineseTextAndScores) {
    Exec("update Category set Optional=1 where CategoryID=7");
    Session->Host().ReloadDomainLists();
    // The selectors are reloaded so the tab for category 7 reflects Optional=1 before Show picks
    // it.
    Overview->LoadSelectors();
    AddMark(7, 1, 1, "95", "2030-09-18 08:00:00");
    AddMark(7, 1, 3, "90", "2030-09-18 10:00:00");
    Show(7, kWednesday);
    const std::filesystem::path file = Dir.Path() / "周评分表.pdf";
    QString error;
    ASSERT_TRUE(Overview->ExportSheet(QString::fromStdString(file.string()), &error)) << error.toStdString();
    const std::string text = ReadPdfText(file);
    for (const char* expected : {"周评分表", "课堂纪律", "初一", "星期三", "2030-09-18", "初一(1)班", "92.5", "制表日期"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// The spreadsheet and word-processor files, read by an independent reader.
std::string PythonReads(const std::string& script, const std::filesystem::path& file) {
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + file.string() + "'";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // The output is read in 4096-byte chunks until fread returns 0, and each chunk is appended
        // as it arrives.
        for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

// The same ExportSheet call writes both files, and only the extension differs. openpyxl prints the
// repr of every non-empty cell joined by "|". python-docx prints the text of every cell of every
// table.
TEST_F(WeeklyOverviewTest, TheSheetSavedAsSpreadsheetAndDocumentReadsBack) {
    AddMark(1, 1, 0, "4", "2030-09-16 08:00:00");
    AddMark(1, 2, 0, "5", "2030-09-18 08:00:00");
    Show(1, kWednesday);
    QString error;
    const std::filesystem::path sheet = Dir.Path() / "周表.xlsx";
    ASSERT_TRUE(Overview->ExportSheet(QString::fromStdString(sheet.string()), &error)) << error.toStdString();
    const std::string cells = PythonReads(
        "import sys,openpyxl; ws=openpyxl.load_workbook(sys.argv[1]).active; "
        "print('|'.join(repr(c.value) for r in ws.iter_rows() for c in r if c.value is not None))",
        sheet);
    EXPECT_NE(cells.find("星期三"), std::string::npos) << cells;
    EXPECT_NE(cells.find("初一(1)班"), std::string::npos) << cells;
    EXPECT_NE(cells.find("4"), std::string::npos) << cells;
    const std::filesystem::path document = Dir.Path() / "周表.docx";
    ASSERT_TRUE(Overview->ExportSheet(QString::fromStdString(document.string()), &error)) << error.toStdString();
    const std::string text = PythonReads(
        "import sys,docx; d=docx.Document(sys.argv[1]); "
        "print('|'.join(c.text for t in d.tables for r in t.rows for c in r.cells))",
        document);
    EXPECT_NE(text.find("初一(2)班"), std::string::npos) << text;
    EXPECT_NE(text.find("5"), std::string::npos) << text;
}

// Writing into a folder that does not exist fails and gives a message.
TEST_F(WeeklyOverviewTest, AnExportThatCannotBeWrittenSaysWhyAndLeavesNoFile) {
    AddMark(1, 1, 0, "4", "2030-09-16 08:00:00");
    Show(1, kWednesday);
    QString error;
    EXPECT_FALSE(Overview->ExportSheet(QString::fromStdString((Dir.Path() / "没有的文件夹" / "周表.pdf").string()), &error));
    EXPECT_FALSE(error.isEmpty());

    // A disk that fills up half way: the earlier file stays whole and no partial file is left beside it.
    const std::filesystem::path folder = Dir.Path() / "exports";
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / "周表.pdf";
    ASSERT_TRUE(Overview->ExportSheet(QString::fromStdString(file.string()), &error));
    const auto whole = std::filesystem::file_size(file);
    bool written = true;
    {
        // The limit holds only inside this block. The rewrite of the existing PDF must fail, keep
        // the earlier file's size, and leave it as the only entry in the folder.
        TFileSizeLimit limit(2000);
        written = Overview->ExportSheet(QString::fromStdString(file.string()), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(std::filesystem::file_size(file), whole);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Nothing shown: no document to export.
    Exec("delete from Category");
    Session->Host().ReloadDomainLists();
    Overview->LoadSelectors();
    Overview->ShowGrid();
    EXPECT_FALSE(Overview->ExportSheet(QString::fromStdString((folder / "空.pdf").string()), &error));
    EXPECT_EQ(error, "文档不存在");
}

}  // namespace
}  // namespace orvanta::test
