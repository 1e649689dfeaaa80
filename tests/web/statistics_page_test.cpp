// The statistics page and its downloads through the real server: who may see them and which grades, the
// figures against the report below the weekly table, the files with their names, and the requests refused.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "export/report_export.h"
#include "web/statistics_routes.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

constexpr int kGrade7 = 10, kGrade8 = 11;
constexpr int kExercise = 1, kEyes = 2, kDiscipline = 7;
constexpr int kTeacher = 0, kAdministrator = 2;
// A query fragment for one Monday-to-Friday week that holds all but one of the fixture's marks;
// tests append it after a trailing '&' or '?'.
const std::string kWeek = "StartDate=2024-03-04&EndDate=2024-03-08";

// Every byte but letters, digits and "-._~" as %XX: the RFC 5987 form of a UTF-8 name.
std::string PercentEncoded(const std::string& text) {
    // Each other byte is written as '%' and two hex digits, high nibble first. The first UTF-8
    // byte of 班, 0xE7, becomes %E7, and a space becomes %20, which is what the server's filename*
    // value must hold.
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // Reading bytes as unsigned char keeps isalnum's argument in range, and in the default C
    // locale every byte of a multi-byte character is encoded.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The numbers of the table cells between from and the end of that table, in page order.
std::vector<std::string> NumberCells(const std::string& html, const std::string& from) {
    // An absent marker yields no numbers. Otherwise the scan stops at the first </table> after the
    // marker, or runs to the end when there is none, since npos minus start still exceeds the
    // rest.
    const std::size_t start = html.find(from);
    if (start == std::string::npos) return {};
    const std::string table = html.substr(start, html.find("</table>", start) - start);
    // Only cells holding nothing but a number count, so class names and week headings are skipped.
    // Group 1 keeps an optional minus and decimal part, e.g. <td class=x>17.50</td> gives 17.50.
    static const std::regex cell("<td[^>]*>(-?[0-9]+(\\.[0-9]+)?)</td>");
    std::vector<std::string> numbers;
    for (std::sregex_iterator it(table.begin(), table.end(), cell), end; it != end; ++it)
        numbers.push_back((*it)[1]);
    return numbers;
}

// Each test gets three grade-10 classes, one grade-11 class, a category that is not public, and
// marks for exercise, eyes and discipline. All but one fall in kWeek; the exercise 4 for C2 lies
// in the following week and counts only in ranges that reach it.
class StatisticsPageTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        C1 = School.AddClass(kGrade7, 1, "一班");
        C2 = School.AddClass(kGrade7, 2, "二班");
        C3 = School.AddClass(kGrade7, 3, "三班");
        C4 = School.AddClass(kGrade8, 1, "一班");
        // Hidden is kept so the refusal tests can name a category the page never offers.
        Hidden = School.AddCategory("晨检", 3, 8, false, false, false);
        School.AddMark(kExercise, kGrade7, C1, 0, 8, "2024-03-04");
        School.AddMark(kExercise, kGrade7, C1, 0, 9, "2024-03-05");
        School.AddMark(kExercise, kGrade7, C2, 0, 9, "2024-03-06");
        School.AddMark(kEyes, kGrade7, C1, 0, 9, "2024-03-04");
        School.AddMark(kEyes, kGrade7, C2, 0, 8.5, "2024-03-04");
        School.AddMark(kEyes, kGrade7, C3, 0, 7, "2024-03-07");
        School.AddMark(kDiscipline, kGrade7, C3, 2, 6, "2024-03-07");
        School.AddMark(kExercise, kGrade8, C4, 0, 10, "2024-03-04");
        School.AddMark(kExercise, kGrade7, C2, 0, 4, "2024-03-11");
        School.ReloadLists();
    }

    // Adds a user with password pw and the given class list, then signs in with no return cookie,
    // which must answer Default.htm. It returns the session cookie for later requests.
    std::string SignedIn(const std::string& name, int type, const std::string& classes = {}) {
        School.AddUser(name, name + "老师", type, "pw", classes);
        const THttpReply reply = Post("/AuthorizeUser", "Username=" + name + "&Password=pw");
        EXPECT_EQ(reply.Bytes, "Default.htm") << name;
        return SessionCookie(reply);
    }

    int C1 = 0, C2 = 0, C3 = 0, C4 = 0, Hidden = 0;
};

// Every guarded target, including the download and a lowercase path with a query, redirects to
// Login.htm. Each sets a return cookie that names Statistics.htm alone, and signing in with that
// cookie answers Statistics.htm instead of Default.htm.
TEST_F(StatisticsPageTest, GuestsAreSentToSignInAndComeBackToThePage) {
    for (const char* target :
         {"/Statistics.htm", "/Export_Report?Format=xlsx", "/statistics.htm?GradeID=10"}) {
        const THttpReply reply = Get(target);
        EXPECT_EQ(reply.Status, 302) << target;
        EXPECT_EQ(reply.Header("location"), "Login.htm") << target;
        EXPECT_EQ(reply.SetCookie("OrvantaReturn").rfind("OrvantaReturn=Statistics.htm;", 0), 0u) << target;
    }
    School.AddUser("admin", "管理员", kAdministrator, "pw");
    const THttpReply signIn =
        Post("/AuthorizeUser", "Username=admin&Password=pw", "OrvantaReturn=Statistics.htm");
    EXPECT_EQ(signIn.Bytes, "Statistics.htm");
}

TEST_F(StatisticsPageTest, TheNavigationBarLinksThePageForSignedInUsersOnly) {
    State().WebService->BuildNavBars();
    const std::string link =
        "<a href=\"Statistics.htm\"><img src=\"Statistics.gif\" Border=\"0\" alt=\"评分统计\"></a>";
    // A guest's About page carries no link to the page at all, while a signed-in teacher's carries
    // the full image link.
    EXPECT_EQ(Get("/About.htm").Text().find("Statistics.htm"), std::string::npos);
    const std::string cookie = SignedIn("teacher", kTeacher, std::to_string(C4));
    EXPECT_NE(Get("/About.htm", cookie).Text().find(link), std::string::npos);
    const std::string page = Get("/Statistics.htm", cookie).Text();
    EXPECT_NE(page.find(*State().WebService->NavSignedIn()), std::string::npos);
    EXPECT_NE(page.find("<title>实验中学 - 评分统计</title>"), std::string::npos);
    EXPECT_NE(page.find("src=\"Statistics-Title.gif\""), std::string::npos);
}

// For a single day and for a two-week range reaching the later mark, the page's first grade table
// must list the same numbers in the same order as the report route's RegTable. This holds although
// the page asks for categories 2 then 1 and the report for 1 then 2.
TEST_F(StatisticsPageTest, ThePageShowsTheFiguresOfTheReportBelowTheWeeklyTable) {
    const std::string cookie = SignedIn("admin", kAdministrator);
    for (const auto& [first, last] : std::vector<std::pair<std::string, std::string>>{
             {"2024-03-06", "2024-03-06"}, {"2024-03-04", "2024-03-15"}}) {
        SCOPED_TRACE(first + " " + last);
        const THttpReply page = Get(
            "/Statistics.htm?GradeID=10&StartDate=" + first + "&EndDate=" + last + "&Category=2&Category=1",
            cookie);
        ASSERT_EQ(page.Status, 200);
        EXPECT_EQ(page.Header("content-type"), "text/html;charset=GB2312");
        const THttpReply site =
            Post("/Get_HomePage_Report",
                 "ReportGradeID=10&ReportCategory=1&ReportCategory=2&ReportStartDate=" + first +
                     "&ReportEndDate=" + last,
                 cookie);
        std::vector<std::string> expected;
        // Report numbers are parsed and reprinted through ReportNumberText, so only the values
        // must agree, not how each side formats them. An empty list would make the comparison
        // prove nothing, hence the assert below.
        for (const std::string& number : NumberCells(site.Text(), "class=\"RegTable\""))
            expected.push_back(ReportNumberText(std::stod(number)));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(NumberCells(page.Text(), "id=\"tblStatistics1\""), expected);
    }
    // The summary: range averages, totals and ranks of the week of 4 March.
    const std::string page =
        Get("/Statistics.htm?GradeID=10&" + kWeek + "&Category=1&Category=2", cookie).Text();
    // Per class the row holds the exercise average, eyes average, total and rank. C1 has exercise
    // 8 and 9 (8.50) and eyes 9, total 17.50. C2 has exercise 9 and eyes 8.5, also 17.50, so both
    // rank 1. C3 has no exercise (0.00) and eyes 7, so it ranks 3 after the tie. C3's discipline 6
    // is left out because only categories 1 and 2 are asked for.
    EXPECT_EQ(NumberCells(page, "id=\"tblStatistics0\""),
              (std::vector<std::string>{"8.50", "9.00", "17.50", "1", "9.00", "8.50", "17.50", "1", "0.00",
                                        "7.00", "7.00", "3"}));
    // The rowspan of 3 covers the three classes in the week row. The export link repeats the
    // request with &amp; between parameters and adds Format=xlsx, and the unchecked category 7 is
    // still offered.
    for (const char* expected :
         {"实验中学 评分统计报表", "初一　2024-03-04 至 2024-03-08（共1周）", "初一(1)班",
          "<td rowspan=\"3\" style=\"background-color:#F7FFFF;color:#336699;\">第1周<br>03-04至03-08</td>",
          "href=\"Export_Report?GradeID=10&amp;StartDate=2024-03-04&amp;EndDate=2024-03-08&amp;"
          "Category=1&amp;Category=2&amp;Format=xlsx\"",
          "<option selected=true value=\"10\">初一</option>",
          "id=\"chkStatisticsCategory1\" value=\"1\" checked=true>",
          "id=\"chkStatisticsCategory7\" value=\"7\">"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
    EXPECT_EQ(page.find("晨检"), std::string::npos) << "a hidden category is never offered";
}

// With no parameters, the start field and the selected week option hold this week's Monday and
// Monday plus four days, joined by a backquote. Grade 0 is selected, every category is checked,
// and tables run up to index 2: the summary plus one per grade.
TEST_F(StatisticsPageTest, AFirstVisitShowsThisWeekOfEveryGradeAndCategory) {
    const std::string cookie = SignedIn("admin", kAdministrator);
    const THttpReply reply = Get("/Statistics.htm", cookie);
    ASSERT_EQ(reply.Status, 200);
    const std::string page = reply.Text();
    const TDate monday = TDate::Today().Monday();
    EXPECT_NE(
        page.find(
            "name=\"StartDate\" style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" "
            "value=\"" +
            monday.Iso() + "\""),
        std::string::npos);
    EXPECT_NE(page.find("<option selected=true value=\"" + monday.Iso() + "`" + monday.AddDays(4).Iso() +
                        "\">本周</option>"),
              std::string::npos);
    EXPECT_NE(page.find("<option selected=true value=\"0\">全部年级</option>"), std::string::npos);
    EXPECT_NE(page.find("id=\"tblStatistics2\""), std::string::npos) << "the summary and both grades";
    EXPECT_NE(page.find("id=\"chkStatisticsCategory7\" value=\"7\" checked=true>"), std::string::npos);
}

// A teacher whose class list holds only C4 is offered grade 11 alone and sees only its class.
// Asking for grade 10 on either route is refused with 403, while grade 11 or no grade downloads. A
// teacher with an empty list has no grade at all and is refused outright.
TEST_F(StatisticsPageTest, TeachersSeeTheGradesOfTheirClassListOnly) {
    const std::string teacher = SignedIn("teacher", kTeacher, std::to_string(C4));
    const std::string page = Get("/Statistics.htm?" + kWeek, teacher).Text();
    EXPECT_NE(page.find("<option value=\"11\">初二</option>"), std::string::npos);
    EXPECT_EQ(page.find("<option value=\"10\">"), std::string::npos) << "初一 is not offered";
    EXPECT_NE(page.find("初二(1)班"), std::string::npos);
    EXPECT_EQ(page.find("初一(1)班"), std::string::npos);

    struct TCase {
        const char* Target;
        std::string Cookie;
        int Status;
        const char* Text;
    };
    const std::string nobody = SignedIn("nobody", kTeacher);
    const TCase cases[] = {
        {"/Statistics.htm?GradeID=10&", teacher, 403, "无权查看该年级的评分统计。"},
        {"/Export_Report?Format=xlsx&GradeID=10&", teacher, 403, "无权查看该年级的评分统计。"},
        {"/Export_Report?Format=docx&GradeID=11&", teacher, 200, nullptr},
        {"/Export_Report?Format=docx&", teacher, 200, nullptr},
        {"/Statistics.htm?", nobody, 403, "没有可以查看的年级。"},
        {"/Export_Report?Format=xlsx&", nobody, 403, "没有可以查看的年级。"},
    };
    for (const TCase& c : cases) {
        const THttpReply reply = Get(c.Target + kWeek, c.Cookie);
        EXPECT_EQ(reply.Status, c.Status) << c.Target;
        if (c.Text) {
            EXPECT_NE(reply.Text().find(c.Text), std::string::npos) << c.Target << reply.Text();
        }
    }
    // The name of a teacher's download of every grade they see.
    const THttpReply file = Get("/Export_Report?Format=docx&" + kWeek, teacher);
    EXPECT_EQ(file.Header("content-disposition")
                  .find("attachment; filename=\"report-all-2024-03-04-2024-03-08.docx\""),
              0u);
    EXPECT_NE(file.Header("content-disposition")
                  .find(PercentEncoded("评分统计报表-全部年级-2024-03-04至2024-03-08.docx")),
              std::string::npos);
}

// GET and POST both deliver, and the format matches regardless of case, yet the extension in both
// names is lowercased (XLSX gives .xlsx). Each reply forbids caching and sniffing, and its
// content-length equals the bytes received. PK opens every ZIP archive, which both formats are.
TEST_F(StatisticsPageTest, DownloadsCarryTheFileItsTypeAndItsName) {
    const std::string cookie = SignedIn("admin", kAdministrator);
    struct TCase {
        const char* Method;
        const char* Format;
        const char* ContentType;
    };
    const TCase cases[] = {
        {"GET", "xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"POST", "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"GET", "XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Method) + " " + c.Format);
        const std::string query = "GradeID=10&" + kWeek + "&Category=1&Category=2&Format=" + c.Format;
        const THttpReply reply = std::string(c.Method) == "GET" ? Get("/Export_Report?" + query, cookie)
                                                                : Post("/Export_Report", query, cookie);
        ASSERT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Header("content-type"), c.ContentType);
        const std::string extension = LowerAscii(c.Format);
        EXPECT_EQ(reply.Header("content-disposition"),
                  "attachment; filename=\"report-grade10-2024-03-04-2024-03-08." + extension +
                      "\"; filename*=UTF-8''" +
                      PercentEncoded("评分统计报表-初一-2024-03-04至2024-03-08." + extension));
        EXPECT_EQ(reply.Header("cache-control"), "private, no-store");
        EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff");
        EXPECT_EQ(reply.Header("content-length"), std::to_string(reply.Bytes.size()));
        EXPECT_EQ(reply.Bytes.substr(0, 2), "PK") << "sent as it is, not re-encoded";
    }
    // The page's own link downloads the report it shows.
    const std::string page =
        Get("/Statistics.htm?GradeID=10&" + kWeek + "&Category=1&Category=2", cookie).Text();
    // Skipping the six characters of href=" and stopping at the next quote isolates the link.
    // Turning &amp; back into & lets it be requested as a browser would.
    const std::size_t href = page.find("href=\"Export_Report?");
    ASSERT_NE(href, std::string::npos);
    const std::string link =
        ReplaceAll(page.substr(href + 6, page.find('"', href + 6) - href - 6), "&amp;", "&");
    const THttpReply linked = Get("/" + link, cookie);
    EXPECT_EQ(linked.Status, 200);
    EXPECT_EQ(linked.Header("content-type"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

TEST_F(StatisticsPageTest, RequestsWithBadParametersAreRefused) {
    const std::string cookie = SignedIn("admin", kAdministrator);
    struct TCase {
        std::string Query;
        const char* Reason;
    };
    // Each bad export query must answer 400 with an HTML reason and no attachment header. The
    // cases cover a missing or unknown format, and dates that are malformed, incomplete or
    // reversed. They also cover grade IDs that are text, negative or too long to parse (a
    // parameter error, unlike the missing grade 999), unknown or non-public categories even beside
    // a valid one, category 0, and a two-year range over 53 weeks.
    const TCase cases[] = {
        {kWeek + "&Format=pdf", "文件格式有误，应为 xlsx 或 docx。"},
        {kWeek, "文件格式有误，应为 xlsx 或 docx。"},
        {"StartDate=2024-13-01&EndDate=2024-03-08&Format=xlsx", "日期有误"},
        {"StartDate=2024-03-04&Format=xlsx", "日期有误"},
        {"StartDate=yesterday&EndDate=today&Format=xlsx", "日期有误"},
        {"GradeID=abc&" + kWeek + "&Format=xlsx", "年级参数有误。"},
        {"GradeID=-1&" + kWeek + "&Format=xlsx", "年级参数有误。"},
        {"GradeID=99999999999&" + kWeek + "&Format=xlsx", "年级参数有误。"},
        {"GradeID=999&" + kWeek + "&Format=xlsx", "所选年级不存在。"},
        {"Category=999&" + kWeek + "&Format=xlsx", "所选评分项目不存在或未公开。"},
        {"Category=1&Category=" + std::to_string(Hidden) + "&" + kWeek + "&Format=xlsx",
         "所选评分项目不存在或未公开。"},
        {"Category=one&" + kWeek + "&Format=xlsx", "评分项目参数有误。"},
        {"Category=0&" + kWeek + "&Format=xlsx", "评分项目参数有误。"},
        {"StartDate=2024-03-08&EndDate=2024-03-04&Format=docx", "开始日期晚于结束日期。"},
        {"StartDate=2022-01-03&EndDate=2024-01-01&Format=docx", "统计区间不能超过53周。"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Query);
        const THttpReply file = Get("/Export_Report?" + c.Query, cookie);
        EXPECT_EQ(file.Status, 400);
        EXPECT_EQ(file.Header("content-type"), "text/html;charset=GB2312");
        EXPECT_NE(file.Text().find(c.Reason), std::string::npos) << file.Text();
        EXPECT_EQ(file.Header("content-disposition"), "");
        if (c.Query.find("Format=xlsx") == std::string::npos &&
            c.Query.find("Format=docx") == std::string::npos)
            continue;  // the page has no format to refuse
        // The same query on the page also answers 400. It shows the reason in red and keeps the
        // form, but renders no statistics tables.
        const THttpReply page = Get("/Statistics.htm?" + c.Query, cookie);
        EXPECT_EQ(page.Status, 400);
        const std::string text = page.Text();
        EXPECT_NE(text.find("<font color='red'>"), std::string::npos);
        EXPECT_NE(text.find(c.Reason), std::string::npos);
        EXPECT_NE(text.find("id=\"StatisticsForm\""), std::string::npos) << "the form stays to be corrected";
        EXPECT_EQ(text.find("id=\"tblStatistics0\""), std::string::npos);
    }
    // What the reader typed comes back into the form as text, never as markup.
    const std::string page =
        Get("/Statistics.htm?StartDate=%22%3E%3Cb%3Ex&EndDate=2024-03-08", cookie).Text();
    // The start date arrives decoded as a quote, '>' and a <b> tag. It must be echoed in the value
    // attribute as entities, and the raw sequence must appear nowhere.
    EXPECT_NE(page.find("value=\"&quot;&gt;&lt;b&gt;x\""), std::string::npos);
    EXPECT_EQ(page.find("\"><b>x"), std::string::npos);
}

// With a Wednesday as today, the defaults are grade 0, that week's Monday to Friday, and an empty
// category list.
TEST(StatisticsRequestTest, ParametersAndTheirDefaults) {
    const TDate today = *TDate::Parse("2024-03-20");
    TRequestParams none;
    const TStatisticsRequest defaults = StatisticsRequestOf(none, 5, today);
    EXPECT_EQ(defaults.GradeID, 0);
    EXPECT_EQ(defaults.Days, (TDaySpan{*TDate::Parse("2024-03-18"), *TDate::Parse("2024-03-22")}));
    EXPECT_TRUE(defaults.CategoryIDs.empty());

    // Parameter names match regardless of case and the grade is trimmed of spaces. A date without
    // leading zeros is accepted, an end date weeks later is kept as given, and a repeated category
    // counts once in first-seen order.
    TRequestParams params;
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"gradeid", " 11 "},
                                                          {"StartDate", "2024-3-4"},
                                                          {"EndDate", "2024-03-29"},
                                                          {"Category", "7"},
                                                          {"Category", "1"},
                                                          {"Category", "7"}})
        params.Add(name, value);
    const TStatisticsRequest request = StatisticsRequestOf(params, 5, today);
    EXPECT_EQ(request.GradeID, 11);
    EXPECT_EQ(request.Days, (TDaySpan{*TDate::Parse("2024-03-04"), *TDate::Parse("2024-03-29")}));
    EXPECT_EQ(request.CategoryIDs, (std::vector<int>{7, 1})) << "repeats once";

    // Quote, backslash and newline in the plain name each become '_'. The UTF-8 name is
    // percent-encoded, with the space as %20.
    EXPECT_EQ(AttachmentDisposition("a\"b\\c\n.xlsx", "班 级.xlsx"),
              "attachment; filename=\"a_b_c_.xlsx\"; filename*=UTF-8''%E7%8F%AD%20%E7%BA%A7.xlsx");
}

}  // namespace
}  // namespace orvanta::test
