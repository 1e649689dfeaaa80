// The home page's weekly table, built through the web service against a real school database.
#include <gtest/gtest.h>

#include <string>

#include "base/dates.h"
#include "school_fixture.h"
#include "web/web_service.h"

namespace orvanta {
namespace {

constexpr int kGrade7 = 10;     // 初一 of the seed grades
constexpr int kExercise = 1;    // 课间操, scored per day
constexpr int kDiscipline = 7;  // 课堂纪律, scored per period

// Builds the three posted fields that BuildHomePage reads. Because the values are passed as plain
// strings, tests can send empty or malformed values such as "2023-9-5" or "2024-02-30" unchanged,
// as a browser post would.
TRequestParams HomeParams(const std::string& category, const std::string& grade, const std::string& date) {
    TRequestParams params;
    params.Add("CategoryID", category);
    params.Add("GradeID", grade);
    params.Add("CreateDate", date);
    return params;
}

// Shared setup for the weekly-table tests. Grade 10 gets two active classes and one inactive
// class, plus one school year with two terms. Each test then only adds marks or edits rows before
// calling Build.
class HomePageTest : public ::testing::Test {
protected:
    // School is declared before Service, so it is constructed first and its state already exists
    // when Service is built from it in this initializer list.
    HomePageTest() : Service(School.State(), "Default") {
        // The IDs of the two active classes are kept so marks can target a specific class row. The
        // inactive class's ID is dropped because no mark refers to it.
        Class1 = School.AddClass(kGrade7, 1, "一班");
        Class2 = School.AddClass(kGrade7, 2, "二班");
        School.AddClass(kGrade7, 3, "三班", /*active=*/false);
        // The four dates are the first term's start and end, then the second term's start and end.
        // The week-selector test shows options for 2023-09-01 as 第1学期 and for 2024-02-19 as 第2学期.
        School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-19", "2024-07-05");
    }
    std::string Build(int category, int grade, const std::string& date) {
        return Service.BuildHomePage(0, HomeParams(std::to_string(category), std::to_string(grade), date));
    }

    test::TSchoolFixture School;
    TWebService Service;
    int Class1 = 0, Class2 = 0;
};

// Wednesday 2024-01-03 selects the week beginning Monday 2024-01-01. The header row has an empty
// class-name cell and then five weekday cells of 133px each, and only the requested day is bold.
// The first class row follows the header cells directly.
TEST_F(HomePageTest, WednesdayShowsMondayToFridayWithWednesdayBold) {
    const std::string html = Build(kExercise, kGrade7, "2024-01-03");
    EXPECT_NE(html.find("<tr style=\"background-color:#F7FFFF;color:#336699;\"><td width=\"133px\"></td>"
                        "<td style=\"width:133px;\">星期一<br>2024-01-01</td>"
                        "<td style=\"width:133px;\">星期二<br>2024-01-02</td>"
                        "<td style=\"width:133px;font-weight:bold;\">星期三<br>2024-01-03</td>"
                        "<td style=\"width:133px;\">星期四<br>2024-01-04</td>"
                        "<td style=\"width:133px;\">星期五<br>2024-01-05</td>"
                        "<tr><td style=\"background-color:#F7FFFF;color:#336699;\">初一(1)班</td>"),
              std::string::npos)
        << html;
    // The inactive class added in the constructor must not produce a row.
    EXPECT_EQ(html.find("三班"), std::string::npos) << "inactive classes are not listed";
}

// Each case gives a requested date, the Monday expected in the first column, whether any header
// cell is bold, and the week option that must be preselected. Sunday 2024-01-07 maps to Monday
// 2024-01-01, but no weekday column holds it, so nothing is bold. "2023-9-5" is read like
// 2023-09-05 and lands in week 2023-09-04. Week 2024-01-01 is 第19周 because week 1 begins
// 2023-08-28 and 2023-08-28 + 18×7 days = 2024-01-01.
TEST_F(HomePageTest, DateShapesColumnsAndSelectedWeek) {
    struct TCase {
        const char* Date;
        const char* FirstColumn;
        bool BoldHeader;
        const char* SelectedWeek;
    } cases[] = {
        {"2024-01-07", "星期一<br>2024-01-01", false, "<option selected=true value=\"2024-01-01\">第19周 2024-01-01</option>"},
        {"2024-01-01", "星期一<br>2024-01-01", true, "<option selected=true value=\"2024-01-01\">第19周 2024-01-01</option>"},
        {"2023-09-04", "星期一<br>2023-09-04", true, "<option selected=true value=\"2023-09-04\">第2周 2023-09-04</option>"},
        {"2023-9-5", "星期一<br>2023-09-04", true, "<option selected=true value=\"2023-09-04\">第2周 2023-09-04</option>"},
    };
    for (const TCase& c : cases) {
        // Labels any failure with the case's date so the failing iteration can be identified.
        SCOPED_TRACE(c.Date);
        const std::string html = Build(kExercise, kGrade7, c.Date);
        // The leading "\">" matches the end of a header cell's style attribute, so the first
        // column is found whether or not that cell is bold.
        EXPECT_NE(html.find(std::string("\">") + c.FirstColumn + "</td>"), std::string::npos) << html;
        // Checks for any bold weekday header rather than a particular one, so the Sunday case
        // proves that no column is bold.
        EXPECT_EQ(html.find("font-weight:bold;\">星期") != std::string::npos, c.BoldHeader) << html;
        EXPECT_NE(html.find(c.SelectedWeek), std::string::npos) << html;
        // Later searches start at the week selector, so the preselected options in the category
        // and grade selectors before it are not mistaken for the week's.
        const std::size_t weeks = html.find("id=\"selSchoolWeek\"");
        EXPECT_EQ(html.find("<option selected=true", weeks), html.find(c.SelectedWeek));
        // "<option " is 8 characters long, so starting 10 characters past the expected option
        // skips its own "selected=true". Any later match would mean a second preselected week.
        EXPECT_EQ(html.find("selected=true", html.find(c.SelectedWeek) + 10), std::string::npos)
            << "exactly the chosen week is preselected";
    }
}

// The term starts on Friday 2023-09-01, so week 1 is the week of Monday 2023-08-28. The term ends
// on Saturday 2024-01-20, so the last option is 第21周 2024-01-15, which is 2023-08-28 + 20×7 days.
TEST_F(HomePageTest, TermWeeksRunFromTheMondayOfTheStartToTheMondayOfTheEnd) {
    const std::string html = Build(kExercise, kGrade7, "2023-09-04");
    // The term heading option carries the term's start date itself rather than a Monday, and the
    // numbered weeks follow it in order.
    EXPECT_NE(html.find("onchange=\"document.getElementById('txtCreateDate').value=this.value;LoadHomePage();return "
                        "false;\"><option value=\"2023-09-01\">2023-2024学年 第1学期</option>"
                        "<option value=\"2023-08-28\">第1周 2023-08-28</option>"
                        "<option selected=true value=\"2023-09-04\">第2周 2023-09-04</option>"
                        "<option value=\"2023-09-11\">第3周 2023-09-11</option>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<option value=\"2024-01-15\">第21周 2024-01-15</option></select>&nbsp;&nbsp;"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("value=\"2023-09-04\">"), std::string::npos);

    // The spring term starts on Monday 2024-02-19, so week 1 begins on the term start itself.
    // Friday 2024-03-01 then falls in 第2周 2024-02-26.
    const std::string spring = Build(kExercise, kGrade7, "2024-03-01");
    EXPECT_NE(spring.find("<option value=\"2024-02-19\">2023-2024学年 第2学期</option>"
                          "<option value=\"2024-02-19\">第1周 2024-02-19</option>"
                          "<option selected=true value=\"2024-02-26\">第2周 2024-02-26</option>"),
              std::string::npos)
        << spring;

    // 2024-08-01 is after the second term ends on 2024-07-05, so the week selector holds only an
    // N/A option with an empty value.
    const std::string holiday = Build(kExercise, kGrade7, "2024-08-01");
    EXPECT_NE(holiday.find("id=\"selSchoolWeek\" onchange=\"document.getElementById('txtCreateDate').value=this.value;"
                           "LoadHomePage();return false;\"><option value=\"\">N/A</option></select>"),
              std::string::npos)
        << holiday;
    EXPECT_NE(holiday.find("星期四<br>2024-08-01"), std::string::npos) << "the table is still built";
}

// Category 7 is scored per period. On 2024-01-03, class 1 has period 1 = 8 and period 3 = 9, so
// the cell shows (8+9)/2 = 8.5, and its popup lists both periods joined by two &nbsp;. The
// period-0 mark of 2 is left out of both the average and the popup. Class 2's only mark is in
// period 0, so every cell in its row is empty. Only the Wednesday cell is bold.
TEST_F(HomePageTest, PerPeriodCellsAverageTheirPeriodsAndIgnorePeriodZero) {
    School.AddMark(kDiscipline, kGrade7, Class1, 1, 8, "2024-01-03");
    School.AddMark(kDiscipline, kGrade7, Class1, 3, 9, "2024-01-03");
    School.AddMark(kDiscipline, kGrade7, Class1, 0, 2, "2024-01-03");
    School.AddMark(kDiscipline, kGrade7, Class1, 2, 7.25, "2024-01-04");
    School.AddMark(kDiscipline, kGrade7, Class2, 0, 5, "2024-01-04");
    const std::string html = Build(kDiscipline, kGrade7, "2024-01-03");
    EXPECT_NE(html.find("<tr><td style=\"background-color:#F7FFFF;color:#336699;\">初一(1)班</td><td></td><td></td>"
                        "<td style=\"font-weight:bold;color:#336699;\"><a href=\"#\" "
                        "onclick=\"ShowMessage('第1节:8&nbsp;&nbsp;第3节:9',5000)\">8.5</a></td>"
                        "<td style=\"color:#336699;\"><a href=\"#\" onclick=\"ShowMessage('第2节:7.25',5000)\">7.25</a>"
                        "</td><td></td></tr>"
                        "<tr><td style=\"background-color:#F7FFFF;color:#336699;\">初一(2)班</td>"
                        "<td></td><td></td><td></td><td></td><td></td></tr></tr></table></td></tr></table>"),
              std::string::npos)
        << html;
    // The requested category is preselected in the category selector.
    EXPECT_NE(html.find("<option selected=true value=\"7\">课堂纪律</option>"), std::string::npos);
}

// Category 1 is scored per day. Class 1's Wednesday cell shows only the period-0 mark 8.5; the
// period-2 mark 3 is ignored and the cell has no popup link. Class 2's two Friday marks appear as
// "4 5". Marks for another grade, another category or the following Monday leave no trace in the
// row.
TEST_F(HomePageTest, PerDayCellsListTheDaysScoresAndIgnorePeriods) {
    School.AddMark(kExercise, kGrade7, Class1, 0, 8.5, "2024-01-03");
    School.AddMark(kExercise, kGrade7, Class1, 2, 3, "2024-01-03");
    School.AddMark(kExercise, kGrade7, Class2, 0, 4, "2024-01-05");
    School.AddMark(kExercise, kGrade7, Class2, 0, 5, "2024-01-05");
    School.AddMark(kExercise, kGrade7 + 1, Class2, 0, 1, "2024-01-05");  // another grade's row
    School.AddMark(kExercise + 1, kGrade7, Class2, 0, 1, "2024-01-05");  // another category
    School.AddMark(kExercise, kGrade7, Class2, 0, 1, "2024-01-08");      // the next week
    const std::string html = Build(kExercise, kGrade7, "2024-01-03");
    EXPECT_NE(html.find("<tr><td style=\"background-color:#F7FFFF;color:#336699;\">初一(1)班</td><td></td><td></td>"
                        "<td style=\"font-weight:bold;\">8.5</td><td></td><td></td></tr>"
                        "<tr><td style=\"background-color:#F7FFFF;color:#336699;\">初一(2)班</td><td></td><td></td>"
                        "<td></td><td></td><td>4 5</td></tr></tr></table></td></tr></table>"),
              std::string::npos)
        << html;
}

TEST_F(HomePageTest, DefaultsToTheFirstCategoryAndGradeAndListsHiddenCategoriesLast) {
    School.AddCategory("隐藏<项>", 3, 0, false, false, false);
    const int parent = School.AddCategory("父项", 3, 0, false, false, true);
    const int child = School.AddCategory("子项", 3, 9, false, false, true);
    // The child's ID is known only after it has been added, so the parent link is written with raw
    // SQL afterwards.
    School.Execute("update Category set ParentID=" + std::to_string(parent) + " where CategoryID=" + std::to_string(child));
    // With no parameters posted, category 1 and grade 10, the first options of their selectors,
    // are preselected.
    TRequestParams none;
    const std::string html = Service.BuildHomePage(0, none);
    EXPECT_NE(html.find("<option selected=true value=\"1\">课间操</option><option value=\"2\">眼保健操</option>"),
              std::string::npos)
        << html;
    // The angle brackets in the name are escaped, and the asterisk entry comes after the visible
    // 子项, whose ID is whatever the fixture assigned.
    EXPECT_NE(html.find("<option value=\"7\">课堂纪律</option><option value=\"" + std::to_string(child) +
                        "\">子项</option><option value=\"8\">隐藏&lt;项&gt;*</option></select>&nbsp;&nbsp;"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("父项"), std::string::npos) << "a parent category is not scored";
    EXPECT_NE(html.find("id=\"selGrade\" onchange=\"LoadHomePage();return false;\"><option selected=true "
                        "value=\"10\">初一</option><option value=\"11\">初二</option>"),
              std::string::npos)
        << html;
    // The test reads the clock itself, so it assumes both reads fall on the same day.
    EXPECT_NE(html.find("value=\"" + TDate::Today().Iso() + "\">"), std::string::npos) << "no date means today";
    EXPECT_NE(html.find("初一(2)班"), std::string::npos);
}

TEST_F(HomePageTest, InvalidDateMeansTodayAndNamesAreEscaped) {
    School.State().Layout.ClassNameStyle = 0;
    School.Execute("update Class set Name='<b>&\"x' where ClassID=" + std::to_string(Class1));
    School.Execute("update Grade set Name='初一<i>' where GradeID=10");
    const std::string html = Build(kExercise, kGrade7, "2024-02-30");
    EXPECT_NE(html.find("value=\"" + TDate::Today().Iso() + "\">"), std::string::npos);
    EXPECT_NE(html.find("<option selected=true value=\"10\">初一&lt;i&gt;</option>"), std::string::npos) << html;
    EXPECT_NE(html.find(">初一&lt;i&gt;(1)班<br>&lt;b&gt;&amp;&quot;x</td>"), std::string::npos) << html;
}

// Grade 99 has no grade row, yet its class is still listed, with an empty grade name giving
// "(1)班". Grade 10 is not preselected.
TEST_F(HomePageTest, UnknownGradeListsItsClassesWithoutGradeName) {
    // The ID is not needed; the cast only silences the unused-variable warning.
    const int other = School.AddClass(99, 1, "外班");
    (void)other;
    const std::string html = Build(kExercise, 99, "2024-01-03");
    EXPECT_EQ(html.find("selected=true value=\"10\""), std::string::npos);
    EXPECT_NE(html.find(">(1)班</td>"), std::string::npos) << html;
}

// With categories and grades deleted and no school year added, the output is compared in full. The
// category and week selectors each hold a single N/A option, the grade selector is empty, and the
// table has the header row but no class rows.
TEST(HomePageEmptyTest, EmptyDatabaseGivesNotAvailableSelectorsAndHeaderOnly) {
    test::TSchoolFixture school;
    school.Execute("delete from Category");
    school.Execute("delete from Grade");
    TWebService service(school.State(), "Default");
    const std::string html = service.BuildHomePage(0, HomeParams("", "", "2024-01-03"));
    const std::string expected =
        "<table width=\"800\" cellpadding=2 border=0><tr><td><table width=\"100%\"><tr><td>"
        "<select style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"selCategory\" id=\"selCategory\" "
        "onchange=\"LoadHomePage();return false;\"><option value=\"\">N/A</option></select>&nbsp;&nbsp;"
        "<select style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"selGrade\" id=\"selGrade\" "
        "onchange=\"LoadHomePage();return false;\"></select>&nbsp;&nbsp;"
        "<input type=\"text\" id=\"txtCreateDate\" name=\"txtCreateDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"2024-01-03\">"
        "<input type=\"image\" name=\"btnDateGo\" id=\"btnDateGo\" src=\"datego.gif\" width=\"20\" height=\"20\" "
        "border=\"0\" style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" "
        "onmouseover=\"MM_swapImage('btnDateGo','','datego-over.gif',1)\" "
        "onclick=\"if(isValidDate('txtCreateDate','日期有误。'))LoadHomePage();return false;\">&nbsp;&nbsp;"
        "<select style=\"width:150px;vertical-align:middle;font-weight:bold;\" name=\"selSchoolWeek\" "
        "id=\"selSchoolWeek\" onchange=\"document.getElementById('txtCreateDate').value=this.value;LoadHomePage();"
        "return false;\"><option value=\"\">N/A</option></select>&nbsp;&nbsp;"
        "<input type=\"image\" name=\"btnPrevWeek\" id=\"btnPrevWeek\" src=\"prevweek.gif\" width=\"60\" "
        "height=\"20\" border=\"0\" style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" "
        "onmouseover=\"MM_swapImage('btnPrevWeek','','prevweek-over.gif',1)\" "
        "onclick=\"if(PrevWeek())LoadHomePage();return false;\"> "
        "<input type=\"image\" name=\"btnNextWeek\" id=\"btnNextWeek\" src=\"nextweek.gif\" width=\"60\" "
        "height=\"20\" border=\"0\" style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" "
        "onmouseover=\"MM_swapImage('btnNextWeek','','nextweek-over.gif',1)\" "
        "onclick=\"if(NextWeek())LoadHomePage();return false;\">"
        "</td></tr></table></td></tr><tr style=\"height:10px;\"><td></td></tr>"
        "<tr><td><table width=\"100%\" class=\"RegTable\" style=\"text-align:center;\">"
        "<tr style=\"background-color:#F7FFFF;color:#336699;\"><td width=\"133px\"></td>"
        "<td style=\"width:133px;\">星期一<br>2024-01-01</td><td style=\"width:133px;\">星期二<br>2024-01-02</td>"
        "<td style=\"width:133px;font-weight:bold;\">星期三<br>2024-01-03</td>"
        "<td style=\"width:133px;\">星期四<br>2024-01-04</td><td style=\"width:133px;\">星期五<br>2024-01-05</td>"
        "</tr></table></td></tr></table>";
    // Exact equality pins the default layout: an 800-wide table with 133px columns.
    EXPECT_EQ(html, expected);
}

// The column width is the table width divided by the day count plus one class-name column. Here
// 1000/(7+1) = 125px, and by default 800/(5+1) = 133px with the fraction dropped. With seven days,
// Sunday 2024-01-07 gets its own column and is bold.
TEST(HomePageLayoutTest, ColumnWidthAndDayCountFollowTheLayout) {
    test::TSchoolFixture school;
    school.State().Layout.TableWidth = 1000;
    school.State().Layout.MaxDayPerWeek = 7;
    TWebService service(school.State(), "Default");
    const std::string html = service.BuildHomePage(0, HomeParams("1", "10", "2024-01-07"));
    EXPECT_NE(html.find("<table width=\"1000\" cellpadding=2 border=0>"), std::string::npos);
    EXPECT_NE(html.find("<td width=\"125px\"></td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td style=\"width:125px;font-weight:bold;\">星期日<br>2024-01-07</td>"), std::string::npos)
        << html;
}

// Dropping Mark makes the read fail. The page is replaced by the red read-failure message, no
// transaction is left open, and a later query on the same connection still succeeds.
TEST(HomePageErrorTest, DatabaseErrorGivesTheReadFailureAndEndsTheTransaction) {
    test::TSchoolFixture school;
    school.Execute("drop table Mark");
    TWebService service(school.State(), "Default");
    EXPECT_EQ(service.BuildHomePage(0, HomeParams("1", "10", "2024-01-03")),
              "<font color='red'>读取数据出错，请稍后重试。</font>");
    EXPECT_FALSE(school.Main().Connection().InTransaction());
    // The connection stays usable for the next request.
    EXPECT_EQ(school.QueryInt("select count(*) from Grade where Visibled=1"), 6);
}

}  // namespace
}  // namespace orvanta
