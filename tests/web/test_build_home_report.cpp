// The report below the weekly table: weekly averages per class and category, built through the web
// service against a real school database.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "school_fixture.h"
#include "web/web_service.h"

namespace orvanta {
namespace {

constexpr int kGrade7 = 10;     // 初一
constexpr int kExercise = 1;    // 课间操, per day
constexpr int kEyes = 2;        // 眼保健操, per day
constexpr int kDiscipline = 7;  // 课堂纪律, per period

using TPairs = std::vector<std::pair<std::string, std::string>>;

// Pairs are added in vector order, and a repeated name such as ReportCategory is added once per
// entry.
TRequestParams Params(const TPairs& pairs) {
    TRequestParams params;
    for (const auto& [name, value] : pairs) params.Add(name, value);
    return params;
}

// The post of the home page's reload for the week of a date.
TRequestParams HomeWeek(const std::string& date, const std::string& homeCategory, const std::vector<int>& checked,
                        const std::string& grade = "10") {
    // The ReportCur fields carry the home page's category, grade and date. The range and term
    // fields are posted empty, so the report covers the week of that date.
    TPairs pairs = {{"ReportCurCategoryID", homeCategory}, {"ReportCurGradeID", grade}, {"ReportCurDate", date},
                    {"ReportGradeID", grade},        {"ReportStartDate", ""},      {"ReportEndDate", ""},
                    {"ReportSchoolWeek", ""}};
    // Each checked category becomes its own ReportCategory entry; an empty list posts none.
    for (int id : checked) pairs.emplace_back("ReportCategory", std::to_string(id));
    return Params(pairs);
}

// The search restarts one character after each match, so overlapping occurrences are also counted.
std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// Sets up two active classes in grade 10 and one inactive class; the second class's name contains
// angle brackets so escaping can be checked. It also adds two school years and marks in the week
// of 2024-01-01, plus stray marks that must not be counted.
class HomeReportTest : public ::testing::Test {
protected:
    HomeReportTest() : Service(School.State(), "Default") {
        Class1 = School.AddClass(kGrade7, 1, "一班");
        Class2 = School.AddClass(kGrade7, 2, "二<班>");
        School.AddClass(kGrade7, 3, "三班", /*active=*/false);
        // This year is given only one term. The selector test shows it as a single 第1学期 option,
        // listed after the earlier year's terms even though it was added first.
        School.AddAnnual("2024-2025学年", "2024-09-01", "2025-01-18");
        School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-19", "2024-07-05");
        School.ReloadLists();
        // For per-day category 1, class 1 has 8 on Tuesday and 9 on Friday, averaging 8.5 for the
        // week 2024-01-01..05. The period-2 mark, the Saturday 100 and class 2's mark from the
        // previous Friday all fall outside, so class 2 scores 0.
        School.AddMark(kExercise, kGrade7, Class1, 0, 8, "2024-01-02");
        School.AddMark(kExercise, kGrade7, Class1, 0, 9, "2024-01-05");
        School.AddMark(kExercise, kGrade7, Class1, 2, 1, "2024-01-03");    // a period: not a per-day mark
        School.AddMark(kExercise, kGrade7, Class1, 0, 100, "2024-01-06");  // Saturday: no school day
        School.AddMark(kExercise, kGrade7, Class2, 0, 7, "2023-12-29");    // the week before
        // For per-period category 7, class 1's periods give (8+10)/2 = 9, and its period-0 mark of
        // 2 is excluded. Class 2 has a single 6.
        School.AddMark(kDiscipline, kGrade7, Class1, 1, 8, "2024-01-03");
        School.AddMark(kDiscipline, kGrade7, Class1, 2, 10, "2024-01-04");
        School.AddMark(kDiscipline, kGrade7, Class1, 0, 2, "2024-01-04");  // period 0: not a per-period mark
        School.AddMark(kDiscipline, kGrade7, Class2, 1, 6, "2024-01-05");
    }

    test::TSchoolFixture School;
    TWebService Service;
    int Class1 = 0, Class2 = 0;
};

// The bold cell spans the date and category columns and is empty unless a term is chosen. Active
// class names follow, the second one escaped, and the inactive class is absent.
const std::string kTableHead =
    "<tr><td><table width=\"100%\" class=\"RegTable\" style=\"text-align:center;\">"
    "<tr style=\"background-color:#F7FFFF;color:#336699;\"><td colspan=\"2\"><b></b></td><td>一班</td>"
    "<td>二&lt;班&gt;</td></tr>";
const std::string kTail = "</table></td></tr></table></td></tr></table>";

// Reporting one category gives one row with rowspan 1 and no 汇总 total row. A class without marks
// in the week shows 0 rather than an empty cell.
TEST_F(HomeReportTest, SingleCategoryHasNoTotalRowAndRowspanOne) {
    const std::string html = Service.BuildHomeReport(0, HomeWeek("2024-01-03", "1", {kExercise}));
    const std::string table = kTableHead +
                              "<tr><td style=\"background-color:#F7FFFF;color:#336699;\" rowspan=\"1\">2024-01-01<br>"
                              "2024-01-05</td><td style=\"background-color:#F7FFFF;color:#336699;\">课间操</td>"
                              "<td>8.5</td><td>0</td></tr>" +
                              kTail;
    // substr would throw if the output were shorter than the expected suffix, so this check stops
    // the test first.
    ASSERT_GE(html.size(), table.size());
    EXPECT_EQ(html.substr(html.size() - table.size()), table) << html;
    EXPECT_EQ(html.find("汇总"), std::string::npos);
}

// Only category 1 is checked, but the home page's category 7 is reported as well, so there are two
// category rows plus a total row, giving rowspan 3. The totals add each class's averages: 8.5+9 =
// 17.5 and 0+6 = 6. The unpadded date "2024-1-4" still selects 2024-01-01..05.
TEST_F(HomeReportTest, SeveralCategoriesInListOrderWithTotals) {
    const std::string html = Service.BuildHomeReport(0, HomeWeek("2024-1-4", "7", {kExercise}));
    const std::string rows =
        "<tr><td style=\"background-color:#F7FFFF;color:#336699;\" rowspan=\"3\">2024-01-01<br>2024-01-05</td>"
        "<td style=\"background-color:#F7FFFF;color:#336699;\">课间操</td><td>8.5</td><td>0</td></tr>"
        "<tr><td style=\"background-color:#ECFFFF;color:#336699;\">课堂纪律</td>"
        "<td style=\"background-color:#FAFAFA;\">9</td><td style=\"background-color:#FAFAFA;\">6</td></tr>"
        "<tr style=\"background-color:#F7FFFF;color:#336699;\"><td>汇总</td><td>17.5</td><td>6</td></tr>" +
        kTail;
    EXPECT_NE(html.find(kTableHead + rows), std::string::npos) << html;
    // The home page's category was not checked and is reported all the same; its box shows it.
    EXPECT_NE(html.find(" <input type=\"checkbox\" checked=true value=\"7\" id=\"chkReportCategory\" "
                        "name=\"chkReportCategory\">课堂纪律</td></tr>"),
              std::string::npos)
        << html;
}

// The report's grade selector starts at grade 1 and preselects the posted 10. The term selector's
// N/A option holds the current week's Monday and Friday joined by a backtick, and the terms follow
// in start-date order. The range boxes show the week of the home date. Only checked categories
// have their boxes ticked.
TEST_F(HomeReportTest, SelectorsListGradesTermsDatesAndCategoryBoxes) {
    const std::string html = Service.BuildHomeReport(0, HomeWeek("2024-01-03", "1", {kExercise}));
    // The N/A value depends on the clock, so the test computes the current Monday itself.
    const TDate monday = TDate::Today().Monday();
    const std::string expected =
        "<table width=\"800\" cellpadding=2 border=0><tr><td><table width=\"100%\"><tr><td>"
        "<select style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"selReportGrade\" "
        "id=\"selReportGrade\"><option value=\"1\">小班</option>";
    EXPECT_EQ(html.substr(0, expected.size()), expected) << html;
    EXPECT_NE(html.find("<option value=\"9\">六年级</option><option selected=true value=\"10\">初一</option>"
                        "<option value=\"11\">初二</option>"),
              std::string::npos);
    EXPECT_NE(html.find("<option value=\"15\">高三</option></select>&nbsp;&nbsp;"
                        "<select style=\"width:150px;vertical-align:middle;font-weight:bold;\" "
                        "name=\"selReportSchoolWeek\" id=\"selReportSchoolWeek\" "
                        "onchange=\"selectReportSchoolWeek(this.value);return false;\"><option value=\"" +
                        monday.Iso() + "`" + monday.AddDays(4).Iso() +
                        "\">N/A</option><option value=\"2023-09-01`2024-01-20\">2023-2024学年 第1学期</option>"
                        "<option value=\"2024-02-19`2024-07-05\">2023-2024学年 第2学期</option>"
                        "<option value=\"2024-09-01`2025-01-18\">2024-2025学年 第1学期</option></select>&nbsp;&nbsp;"
                        "<input type=\"text\" id=\"txtReportStartDate\" name=\"txtReportStartDate\" "
                        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"2024-01-01\"> "
                        "<font color=gray>-</font> <input type=\"text\" id=\"txtReportEndDate\" "
                        "name=\"txtReportEndDate\" style=\"width:80px;height:20px;font-weight:bold;"
                        "vertical-align:middle\" value=\"2024-01-05\">&nbsp;&nbsp;<input type=\"image\" "
                        "name=\"btnReportDateGo\" id=\"btnReportDateGo\" src=\"search.gif\" width=\"60\" "
                        "height=\"20\" border=\"0\" style=\"vertical-align:middle\" "
                        "onmouseout=\"MM_swapImgRestore()\" "
                        "onmouseover=\"MM_swapImage('btnReportDateGo','','search-over.gif',1)\" "
                        "onclick=\"LoadHomePageReport('','','');return false;\"></td></tr>"
                        "<tr><td height=\"30px\"> <input type=\"checkbox\" checked=true value=\"1\" "
                        "id=\"chkReportCategory\" name=\"chkReportCategory\">课间操 <input type=\"checkbox\" "
                        "value=\"2\" id=\"chkReportCategory\" name=\"chkReportCategory\">眼保健操"),
              std::string::npos)
        << html;
}

// A hidden category is neither reported nor offered as a checkbox. When it is both the home
// category and the only checked one, no category remains and no report table is built.
TEST_F(HomeReportTest, HiddenCategoriesAreNeverReportedOrOffered) {
    const int hidden = School.AddCategory("隐藏项", 3, 0, false, false, false);
    School.AddMark(hidden, kGrade7, Class1, 0, 5, "2024-01-03");
    School.ReloadLists();
    const std::string onlyHidden =
        Service.BuildHomeReport(0, HomeWeek("2024-01-03", std::to_string(hidden), {hidden}));
    EXPECT_EQ(onlyHidden.find("RegTable"), std::string::npos) << "nothing chosen: selectors only";
    EXPECT_EQ(onlyHidden.find("隐藏项"), std::string::npos);
    // Output ending with the checkbox row's closing tags shows that nothing follows the selectors.
    EXPECT_EQ(onlyHidden.substr(onlyHidden.size() - 10), "</td></tr>");

    // With 眼保健操 checked, the hidden home category adds no row, so rowspan stays 1. There are no
    // 眼保健操 marks, so both classes show 0.
    const std::string withVisible =
        Service.BuildHomeReport(0, HomeWeek("2024-01-03", std::to_string(hidden), {kEyes}));
    EXPECT_NE(withVisible.find("rowspan=\"1\""), std::string::npos) << withVisible;
    EXPECT_NE(withVisible.find(">眼保健操</td><td>0</td><td>0</td></tr>"), std::string::npos) << withVisible;
}

// Grade 11 has no classes in the fixture, so the grade is preselected but no report table follows.
TEST_F(HomeReportTest, GradeWithoutClassesGivesSelectorsOnly) {
    const std::string html = Service.BuildHomeReport(0, HomeWeek("2024-01-03", "1", {kExercise}, "11"));
    EXPECT_NE(html.find("<option selected=true value=\"11\">初二</option>"), std::string::npos);
    EXPECT_EQ(html.find("RegTable"), std::string::npos);
    EXPECT_EQ(html.substr(html.size() - 10), "</td></tr>");
}

// The posted range runs from Wednesday 2023-12-27 to 2024-01-10. The rows therefore start on
// Monday 2023-12-25 and end with the week 2024-01-08..12 that holds the end date. Weeks are
// numbered from the range's first week, and the chosen term's name fills the header cell. Class
// 2's mark of 7 on 2023-12-29 lands in week 1.
TEST_F(HomeReportTest, PostedRangeReportsNumberedWeeksAndNamesTheChosenTerm) {
    const std::string html = Service.BuildHomeReport(
        0, Params({{"ReportCurCategoryID", ""}, {"ReportCurGradeID", ""}, {"ReportCurDate", ""},
                   {"ReportGradeID", "10"}, {"ReportStartDate", "2023-12-27"}, {"ReportEndDate", "2024-1-10"},
                   {"ReportSchoolWeek", "2023-09-01`2024-01-20"}, {"ReportCategory", "1"}}));
    EXPECT_NE(html.find("<option selected=true value=\"2023-09-01`2024-01-20\">2023-2024学年 第1学期</option>"),
              std::string::npos)
        << html;
    // Only the grade and the term are preselected.
    EXPECT_EQ(Count(html, "selected=true"), 2u) << "the grade and the term";
    EXPECT_NE(html.find("value=\"2023-12-27\"> <font color=gray>-</font>"), std::string::npos);
    EXPECT_NE(html.find("vertical-align:middle\" value=\"2024-01-10\">&nbsp;&nbsp;"), std::string::npos);
    EXPECT_NE(html.find("<td colspan=\"2\"><b>2023-2024学年 第1学期</b></td><td>一班</td>"), std::string::npos);
    EXPECT_NE(html.find("rowspan=\"1\">第1周<br>2023-12-25<br>2023-12-29</td><td style=\"background-color:#F7FFFF;"
                        "color:#336699;\">课间操</td><td>0</td><td>7</td></tr>"
                        "<tr><td style=\"background-color:#F7FFFF;color:#336699;\" rowspan=\"1\">第2周<br>2024-01-01"
                        "<br>2024-01-05</td><td style=\"background-color:#F7FFFF;color:#336699;\">课间操</td>"
                        "<td>8.5</td><td>0</td></tr>"
                        "<tr><td style=\"background-color:#F7FFFF;color:#336699;\" rowspan=\"1\">第3周<br>2024-01-08"
                        "<br>2024-01-12</td><td style=\"background-color:#F7FFFF;color:#336699;\">课间操</td>"
                        "<td>0</td><td>0</td></tr>" +
                        kTail),
              std::string::npos)
        << html;
}

// The range starts on Wednesday 2020-01-08, so week 1 begins Monday 2020-01-06. Week 60 begins
// 59×7 = 413 days later, on 2021-02-22; 2020 is a leap year, so 366 days reach 2021-01-06 and 47
// more reach Feb 22. Week 61 (2021-03-01) must not appear.
TEST_F(HomeReportTest, LongRangeIsCutAtSixtyWeeks) {
    const std::string html = Service.BuildHomeReport(
        0, Params({{"ReportGradeID", "10"}, {"ReportStartDate", "2020-01-08"}, {"ReportEndDate", "2024-01-01"},
                   {"ReportCategory", "1"}}));
    EXPECT_EQ(Count(html, "rowspan="), 60u);
    EXPECT_NE(html.find("第60周<br>2021-02-22<br>"), std::string::npos);
    EXPECT_EQ(html.find("2021-03-01<br>"), std::string::npos);
}

// Four requests fall back to the current week: no range, a start after the end, an invalid month
// 13, and the home reload for today with nothing checked, where home category 1 is still reported.
// In each case the current week's row is bold, no week number appears and only the grade is
// preselected.
TEST_F(HomeReportTest, WithoutDateOrValidRangeTheCurrentWeekIsReportedInBold) {
    const TDate monday = TDate::Today().Monday();
    const std::string bold = "<tr><td style=\"background-color:#F7FFFF;color:#336699;font-weight:bold;\" rowspan=\"1\">" +
                             monday.Iso() + "<br>" + monday.AddDays(4).Iso() + "</td>";
    const TRequestParams requests[] = {
        Params({{"ReportGradeID", "10"}, {"ReportCategory", "1"}}),
        Params({{"ReportGradeID", "10"}, {"ReportStartDate", "2024-01-10"}, {"ReportEndDate", "2024-01-01"},
                {"ReportCategory", "1"}}),
        Params({{"ReportGradeID", "10"}, {"ReportStartDate", "2024-13-10"}, {"ReportEndDate", "2024-01-01"},
                {"ReportCategory", "1"}}),
        HomeWeek(TDate::Today().Iso(), "1", {}),
    };
    for (const TRequestParams& request : requests) {
        const std::string html = Service.BuildHomeReport(0, request);
        EXPECT_NE(html.find(bold), std::string::npos) << html;
        EXPECT_NE(html.find("value=\"" + monday.Iso() + "\"> <font color=gray>"), std::string::npos);
        EXPECT_EQ(html.find("第1周"), std::string::npos);
        EXPECT_EQ(Count(html, "selected=true"), 1u) << "only the grade";
    }
}

// After a report over two categories, no temporary table remains in the temp schema and no
// transaction is open.
TEST_F(HomeReportTest, TemporaryTableIsDroppedAndTheLockReleased) {
    Service.BuildHomeReport(0, HomeWeek("2024-01-03", "1", {kExercise, kDiscipline}));
    EXPECT_EQ(School.QueryInt("select count(*) from sqlite_temp_master"), 0);
    EXPECT_FALSE(School.Main().Connection().InTransaction());
}

// When averaging fails, the whole answer is the read-failure message rather than a table of zeros,
// and no temporary table or transaction is left behind.
TEST_F(HomeReportTest, AveragingErrorAnswersTheReadFailureNotZeros) {
    School.Execute("drop table Mark");
    const std::string html = Service.BuildHomeReport(0, HomeWeek("2024-01-03", "1", {kExercise}));
    EXPECT_EQ(html, "<font color='red'>读取数据出错，请稍后重试。</font>");
    EXPECT_FALSE(School.Main().Connection().InTransaction());
    EXPECT_EQ(School.QueryInt("select count(*) from sqlite_temp_master"), 0);
}

// Dropping Annual makes the term selector's read fail, which yields the same message and leaves no
// transaction open.
TEST_F(HomeReportTest, SelectorErrorAnswersTheReadFailure) {
    School.Execute("drop table Annual");
    EXPECT_EQ(Service.BuildHomeReport(0, HomeWeek("2024-01-03", "1", {kExercise})),
              "<font color='red'>读取数据出错，请稍后重试。</font>");
    EXPECT_FALSE(School.Main().Connection().InTransaction());
}

}  // namespace
}  // namespace orvanta
