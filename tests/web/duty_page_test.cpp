// The duty round through the real server: the app's App_GetUnscored reply (its code, keys in their
// order, every value a string, texts escaped), who gets it, and the site's Duty.htm (sign-in, the
// navigation bar, the form and its day links, the counts and the marks with who entered them, names
// escaped, what a limited teacher sees).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

using nlohmann::ordered_json;

// Grade 10 is renamed in SetUp; grade 11 keeps the name 初二. Categories 1, 2 and 7 are 课间操, 眼保健操
// and 课堂纪律, as the replies below show.
constexpr int kGrade7 = 10, kGrade8 = 11;
constexpr int kExercise = 1, kEyes = 2, kDiscipline = 7;
constexpr int kTeacher = 0, kAdministrator = 2;
// A Tuesday inside the term SetUp adds (2024-02-19 to 2024-07-10), so the app reply gives
// SchoolDay "1" for it.
const std::string kTuesday = "2024-03-05";

// With ordered_json the keys come back in insertion order, so comparing this list checks the key
// order of the reply, not just which keys it has.
std::vector<std::string> Keys(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Every value of the tree, arrays and objects aside, is a string.
bool AllStrings(const ordered_json& value) {
    // Recurses through the values of objects and arrays alike. An empty object or array counts as
    // all strings.
    if (value.is_object() || value.is_array()) {
        for (const auto& item : value)
            if (!AllStrings(item)) return false;
        return true;
    }
    return value.is_string();
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes after the end of each match, so overlapping matches are not counted:
    // "aaaa" holds "aa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class DutyTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        // Two periods a day, which is why 课堂纪律 appears as period 1 and period 2, and why the
        // reply's MaxPeriodPerDay is "2".
        State().Layout.MaxPeriodPerDay = 2;
        School.AddAnnual("2023-2024学年", "2024-02-19", "2024-07-10");
        // A quote and markup in the grade name let the tests check escaping in both the JSON and
        // the HTML, since class names are built from it.
        School.Execute("update Grade set Name='初\"一<b>' where GradeID=" + std::to_string(kGrade7));
        C1 = School.AddClass(kGrade7, 1, "一班");
        C2 = School.AddClass(kGrade7, 2, "二班");
        // Inactive, so of grade 10 only C1 and C2 are ever listed. With C4 that makes three
        // classes per item.
        C3 = School.AddClass(kGrade7, 3, "三班", /*active=*/false);
        C4 = School.AddClass(kGrade8, 1, "一班");
        // Shows up as 晨检* and option value 8 in the replies, and comes last in the item list.
        Hidden = School.AddCategory("晨检", 3, 8, false, false, false);
        // A quote and a tag in the marker's name test the escaping of MarkerName and of the page's
        // who-entered column.
        Marker = School.AddUser("wang", "王\"老师<i>", kTeacher);
        const int m1 = School.AddMark(kExercise, kGrade7, C1, 0, 9.5, kTuesday, std::nullopt, Marker);
        // Pins this mark's time so the reply can be compared against a fixed "2024-03-05
        // 08:12:05". The other mark's time is read back from the database instead.
        School.Execute("update Mark set MarkDateTime=julianday('2024-03-05 08:12:05') where MarkID=" +
                       std::to_string(m1));
        // Marks C4 in 课堂纪律 period 2, leaving two classes unscored there. Nine items of three
        // classes, less these two marks, gives the total of 25.
        School.AddMark(kDiscipline, kGrade8, C4, 2, 4, kTuesday, std::nullopt, Marker);
        School.ReloadLists();
    }

    // Creates the user with its type and class list, writes ItemList directly when items are given
    // (as in "1`7"), signs in, and returns the session cookie.
    std::string SignedIn(const std::string& name, int type, const std::string& classes = {},
                         const std::string& items = {}) {
        const int id = School.AddUser(name, name + "老师", type, "pw", classes);
        if (!items.empty())
            School.Execute("update User set ItemList='" + items + "' where UserID=" + std::to_string(id));
        const THttpReply reply = Post("/AuthorizeUser", "Username=" + name + "&Password=pw");
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT.
        EXPECT_EQ(reply.Bytes, "Default.htm") << name;
        return SessionCookie(reply);
    }

    // The reply's JSON after its code.
    ordered_json Json(const THttpReply& reply) {
        const std::string text = reply.Text();
        // Checks the three-character code, then parses the rest, even if the code was wrong.
        EXPECT_EQ(text.substr(0, 3), "106") << text;
        return ordered_json::parse(text.substr(3));
    }

    int C1 = 0, C2 = 0, C3 = 0, C4 = 0, Hidden = 0, Marker = 0;
};

TEST_F(DutyTest, TheAppRouteAnswersItsJson) {
    const std::string cookie = SignedIn("admin", kAdministrator);
    const THttpReply reply = Get("/App_GetUnscored?CreateDate=" + kTuesday, cookie);
    ASSERT_EQ(reply.Status, 200);
    const ordered_json json = Json(reply);
    // ASSERT, because the get<std::string>() calls below would throw on any value that is not a
    // string.
    ASSERT_TRUE(AllStrings(json)) << json.dump();
    EXPECT_EQ(Keys(json), (std::vector<std::string>{"Params", "ItemList", "MarkList"}));
    EXPECT_EQ(json["Params"], ordered_json::parse(R"({"CreateDate":"2024-03-05","SchoolDay":"1",
        "MaxPeriodPerDay":"2","Total":"25"})"));

    // Six per-day categories, 课堂纪律 in its two periods and the hidden one: three classes each, less
    // the two marks.
    std::vector<std::string> items;
    // Adds up the item counts so the sum can be checked against Params.Total.
    int total = 0;
    for (const auto& item : json["ItemList"]) {
        EXPECT_EQ(Keys(item),
                  (std::vector<std::string>{"CategoryID", "Name", "Optional", "Period", "Count", "GradeList"}));
        items.push_back(item["Name"].get<std::string>() + "/" + item["Period"].get<std::string>() + "=" +
                        item["Count"].get<std::string>());
        total += std::stoi(item["Count"].get<std::string>());
        // Each item's Count must equal the classes listed across its grades, and each grade's
        // Count must equal the length of its own list.
        int count = 0;
        for (const auto& grade : item["GradeList"]) {
            EXPECT_EQ(Keys(grade), (std::vector<std::string>{"GradeID", "Name", "Count", "ClassList"}));
            EXPECT_EQ(grade["Count"], std::to_string(grade["ClassList"].size()));
            count += static_cast<int>(grade["ClassList"].size());
            for (const auto& entry : grade["ClassList"])
                EXPECT_EQ(Keys(entry), (std::vector<std::string>{"ClassID", "Name"}));
        }
        EXPECT_EQ(item["Count"], std::to_string(count));
    }
    EXPECT_EQ(total, 25);
    // Per-day categories come first, then 课堂纪律 by period, then the hidden category with an
    // asterisk. Only 课间操 (C1) and 课堂纪律/2 (C4) are short a class.
    EXPECT_EQ(items, (std::vector<std::string>{"课间操/0=2", "眼保健操/0=3", "卫生/0=3", "集会纪律/0=3", "班会/0=3",
                                               "晚自习/0=3", "课堂纪律/1=3", "课堂纪律/2=2", "晨检*/0=3"}));
    const ordered_json& first = json["ItemList"][0];
    // With C1 scored, grade 10 lists only C2. Class names are the grade name plus "(n)班" rather
    // than the class's own "二班". The grade's quote arrives escaped inside the JSON string.
    EXPECT_EQ(first, ordered_json::parse(R"({"CategoryID":"1","Name":"课间操","Optional":"0","Period":"0",
        "Count":"2","GradeList":[{"GradeID":"10","Name":"初\"一<b>","Count":"1","ClassList":[
        {"ClassID":")" + std::to_string(C2) + R"(","Name":"初\"一<b>(2)班"}]},
        {"GradeID":"11","Name":"初二","Count":"1","ClassList":[{"ClassID":")" + std::to_string(C4) +
                                         R"(","Name":"初二(1)班"}]}]})"));
    // Index 7 is 课堂纪律 in period 2, going by the order checked above.
    EXPECT_EQ(json["ItemList"][7]["Optional"], "1");

    // Both marks are listed with their marker's ID and name and the time formatted as date and
    // time.
    EXPECT_EQ(json["MarkList"], ordered_json::parse(R"([
        {"CategoryID":"1","Period":"0","ClassID":")" + std::to_string(C1) + R"(","Score":"9.5","MarkerID":")" +
                                                    std::to_string(Marker) + R"(","MarkerName":"王\"老师<i>",
         "MarkDateTime":"2024-03-05 08:12:05"},
        {"CategoryID":"7","Period":"2","ClassID":")" + std::to_string(C4) + R"(","Score":"4","MarkerID":")" +
                                                    std::to_string(Marker) + R"(","MarkerName":"王\"老师<i>",
         "MarkDateTime":")" + School.QueryText("select datetime(MarkDateTime) from Mark where ClassID=" +
                                              std::to_string(C4)) +
                                                    R"("}])"));
    // Quotes escaped, and no markup in the text at all.
    const std::string text = reply.Text();
    EXPECT_NE(text.find(R"("MarkerName":"王\"老师\u003ci\u003e")"), std::string::npos) << text;
    EXPECT_EQ(text.find("<"), std::string::npos);
}

TEST_F(DutyTest, TheAppRouteTakesItsFiltersByGetOrPostInAnyCase) {
    const std::string cookie = SignedIn("admin", kAdministrator);
    struct TCase {
        const char* Method;
        std::string Target, Body;
        std::vector<std::string> Items;  // "CategoryID/Period=Count"
        std::string Total;
    };
    // Route and parameter names match in any case. CategoryID 7 without Period gives both periods,
    // 3+2=5. Period 9 is ignored for per-day category 1. 4294967297 is 2^32+1 and does not match
    // category 1. 2024-03-09 is a Saturday, and 2024-02-06 falls before the term starts.
    const TCase cases[] = {
        {"GET", "/app_getunscored?CreateDate=" + kTuesday + "&CategoryID=7&Period=2", "", {"7/2=2"}, "2"},
        {"POST", "/APP_GETUNSCORED", "CreateDate=" + kTuesday + "&CategoryID=7", {"7/1=3", "7/2=2"}, "5"},
        {"POST", "/App_GetUnscored", "createdate=" + kTuesday + "&categoryid=1&gradeid=11", {"1/0=1"}, "1"},
        {"GET", "/App_GetUnscored?CreateDate=" + kTuesday + "&CategoryID=1&Period=9", "", {"1/0=2"}, "2"},
        {"GET", "/App_GetUnscored?CreateDate=" + kTuesday + "&CategoryID=4294967297", "", {}, "0"},
        {"GET", "/App_GetUnscored?CreateDate=2024-03-09", "", {}, "0"},
        {"GET", "/App_GetUnscored?CreateDate=2024-02-06", "", {}, "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Target + " " + c.Body);
        const THttpReply reply =
            std::string(c.Method) == "GET" ? Get(c.Target, cookie) : Post(c.Target, c.Body, cookie);
        const ordered_json json = Json(reply);
        std::vector<std::string> items;
        for (const auto& item : json["ItemList"])
            items.push_back(item["CategoryID"].get<std::string>() + "/" + item["Period"].get<std::string>() + "=" +
                            item["Count"].get<std::string>());
        EXPECT_EQ(items, c.Items);
        EXPECT_EQ(json["Params"]["Total"], c.Total);
        // Only the empty cases on other days check SchoolDay. The oversized ID falls on the
        // Tuesday, where SchoolDay stays "1".
        if (c.Items.empty() && c.Target.find("2024-03-05") == std::string::npos) {
            EXPECT_EQ(json["Params"]["SchoolDay"], "0");
            EXPECT_EQ(json["MarkList"], ordered_json::array());
        }
    }
    // A missing or impossible date is today.
    for (const char* target : {"/App_GetUnscored", "/App_GetUnscored?CreateDate=2024-02-30",
                               "/App_GetUnscored?CreateDate=%22%3E"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(Json(Get(target, cookie))["Params"]["CreateDate"], TDate::Today().Iso());
    }
}

TEST_F(DutyTest, GuestsAndLimitedTeachersOnTheAppRoute) {
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/App_GetUnscored"}, {"GET", "/App_GetUnscored?CreateDate=" + kTuesday},
             {"POST", "/App_GetUnscored"}}) {
        // Fetched with no cookie at all, so each request comes from a guest.
        const THttpReply reply = Fetch(Server().Port(), method, target, method == "POST" ? "CategoryID=1" : "");
        EXPECT_EQ(reply.Bytes, "4050") << method << " " << target;
    }
    // A teacher with 课间操 and 初二(1)班 only.
    const std::string teacher = SignedIn("teacher", kTeacher, std::to_string(C4), "1");
    ordered_json json = Json(Get("/App_GetUnscored?CreateDate=" + kTuesday, teacher));
    ASSERT_EQ(json["ItemList"].size(), 1u);
    EXPECT_EQ(json["ItemList"][0]["GradeList"], ordered_json::parse(R"([{"GradeID":"11","Name":"初二","Count":"1",
        "ClassList":[{"ClassID":")" + std::to_string(C4) + R"(","Name":"初二(1)班"}]}])"));
    // Neither stored mark is in scope: C1 is not the teacher's class, and C4's mark is in category
    // 7.
    EXPECT_EQ(json["MarkList"], ordered_json::array());
    // Asking for a category outside the teacher's items gives an empty list rather than the
    // category.
    EXPECT_EQ(Json(Get("/App_GetUnscored?CreateDate=" + kTuesday + "&CategoryID=2", teacher))["ItemList"],
              ordered_json::array());
    // Deleted since signing in: a guest again.
    School.Execute("delete from User where Username='teacher'");
    // The cookie still holds the deleted user's session, yet the reply is the guest code.
    EXPECT_EQ(Get("/App_GetUnscored?CreateDate=" + kTuesday, teacher).Bytes, "4050");
}

TEST_F(DutyTest, GuestsAreSentToSignInAndComeBackToThePage) {
    for (const char* target : {"/Duty.htm", "/duty.htm?CreateDate=2024-03-05"}) {
        const THttpReply reply = Get(target);
        EXPECT_EQ(reply.Status, 302) << target;
        EXPECT_EQ(reply.Header("location"), "Login.htm") << target;
        // The prefix check ending in ';' shows that the return cookie holds just Duty.htm: the
        // lower-case spelling and the query are not kept.
        EXPECT_EQ(reply.SetCookie("OrvantaReturn").rfind("OrvantaReturn=Duty.htm;", 0), 0u) << target;
    }
    School.AddUser("admin", "管理员", kAdministrator, "pw");
    // With the return cookie set, sign-in answers Duty.htm instead of Default.htm.
    EXPECT_EQ(Post("/AuthorizeUser", "Username=admin&Password=pw", "OrvantaReturn=Duty.htm").Bytes, "Duty.htm");
}

TEST_F(DutyTest, ThePageShowsTheRoundOfTheDay) {
    // The bars are built first, so the signed-in bar contains the Duty link checked on About.htm.
    State().WebService->BuildNavBars();
    const std::string cookie = SignedIn("admin", kAdministrator);
    EXPECT_NE(Get("/About.htm", cookie)
                  .Text()
                  .find("<a href=\"Duty.htm\"><img src=\"Duty.gif\" Border=\"0\" alt=\"未评分一览\"></a>"),
              std::string::npos);
    EXPECT_EQ(Get("/About.htm").Text().find("Duty.htm"), std::string::npos) << "not for guests";

    const THttpReply reply = Get("/Duty.htm?CreateDate=" + kTuesday + "&Period=0", cookie);
    ASSERT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Header("content-type"), "text/html;charset=GB2312");
    const std::string page = reply.Text();
    // The day links move one day either way and carry every filter, 0 when unset, joined by &amp;.
    // The overview row for 课堂纪律 period 2 shows 2 unscored and 1 scored. Every name appears
    // escaped.
    for (const std::string& expected : std::vector<std::string>{
             "<title>实验中学 - 未评分一览</title>", "src=\"Duty-Title.gif\"", *State().WebService->NavSignedIn(),
             "name=\"CreateDate\" style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" "
             "value=\"2024-03-05\"",
             "<a style=\"vertical-align:middle;\" id=\"lnkDutyPrevDay\" href=\"Duty.htm?CreateDate=2024-03-04&amp;CategoryID=0&amp;Period=0&amp;"
             "GradeID=0\">前一天</a>",
             "<a style=\"vertical-align:middle;\" id=\"lnkDutyNextDay\" href=\"Duty.htm?CreateDate=2024-03-06&amp;CategoryID=0&amp;Period=0&amp;"
             "GradeID=0\">后一天</a>",
             "<option selected=true value=\"0\">全部项目</option>", "<option value=\"8\">晨检*</option>",
             "<option value=\"2\">第2节</option>", "<option value=\"10\">初&quot;一&lt;b&gt;</option>",
             "2024-03-05 星期二　未评分 <b id=\"spnDutyTotal\" style=\"color:#CC0000;\">25</b> 项，已评分 <b "
             "id=\"spnDutyScored\">2</b> 项。",
             "id=\"divDutyItem-7-2\"",
             "<tr><td style=\"text-align:left;\"><a href=\"#divDutyItem-7-2\">课堂纪律 第2节</a></td><td "
             "style=\"color:#CC0000;font-weight:bold;\">2</td><td>1</td></tr>", "课堂纪律 第2节　<span class=\"DutyCount\" id=\"spnDutyCount-7-2\" "
             "style=\"color:#CC0000;\">未评分 2</span>",
             "<td style=\"background-color:#F7FFFF;color:#336699;\">初&quot;一&lt;b&gt;</td><td "
             "style=\"text-align:left;\"><span class=\"DutyClass\">初&quot;一&lt;b&gt;(2)班</span></td>",
             "<td>初&quot;一&lt;b&gt;(1)班</td><td>9.5</td><td>王&quot;老师&lt;i&gt;</td><td>2024-03-05 "
             "08:12:05</td>"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
    // "<b>(" would appear if the grade name were written raw in front of "(2)班".
    EXPECT_EQ(page.find("<b>(") , std::string::npos) << "names are escaped";
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    // Nine item sections, matching the nine items of the app reply.
    EXPECT_EQ(Occurrences(page, "class=\"DutyItem\""), 9u);
    EXPECT_EQ(page.find("三班"), std::string::npos) << "an inactive class is never due";

    // Filters, a day without school and a typed date that is none.
    struct TCase {
        std::string Query;
        std::vector<std::string> Expected;
        std::size_t Items;
    };
    // The first case narrows to one item with nothing left, shown in green. Then a Saturday, an
    // unpadded date written back padded, and a non-date that falls back to today with an error.
    const TCase cases[] = {
        {"CreateDate=2024-03-05&CategoryID=7&Period=2&GradeID=11",
         {"<option selected=true value=\"7\">课堂纪律</option>", "<option selected=true value=\"2\">第2节</option>",
          "<option selected=true value=\"11\">初二</option>", "style=\"color:#008000;\">未评分 0</span>",
          "全部已评分。", "<b id=\"spnDutyTotal\" style=\"color:#008000;\">0</b>",
          "href=\"Duty.htm?CreateDate=2024-03-04&amp;CategoryID=7&amp;Period=2&amp;GradeID=11\""},
         1},
        {"CreateDate=2024-03-09", {"2024-03-09 星期六　不是上课日"}, 0},
        {"CreateDate=2024-3-5&CategoryID=1", {"value=\"2024-03-05\"", "未评分 <b id=\"spnDutyTotal\""}, 1},
        {"CreateDate=%3Cscript%3E", {"日期有误", "value=\"" + TDate::Today().Iso() + "\""}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Query);
        const std::string text = Get("/Duty.htm?" + c.Query, cookie).Text();
        for (const std::string& expected : c.Expected) EXPECT_NE(text.find(expected), std::string::npos) << expected;
        // Items 0 means the number of sections is not checked.
        if (c.Items > 0) {
            EXPECT_EQ(Occurrences(text, "class=\"DutyItem\""), c.Items);
        }
        EXPECT_EQ(text.find("tblDutyOverview"), std::string::npos) << "no overview of a single item";
        // The decoded "<script>" from the last case must never be echoed.
        EXPECT_EQ(text.find("<script>"), std::string::npos);
    }
}

TEST_F(DutyTest, ALimitedTeacherSeesTheirOwnRound) {
    // Classes are limited to C4, and items to 1 and 7.
    const std::string teacher = SignedIn("teacher", kTeacher, std::to_string(C4), "1`7");
    const std::string page = Get("/Duty.htm?CreateDate=" + kTuesday, teacher).Text();
    EXPECT_EQ(Occurrences(page, "class=\"DutyItem\""), 3u) << "课间操 and 课堂纪律 in two periods";
    // C4 is due for 课间操 and for 课堂纪律 period 1, but is already marked in period 2, so 1+1+0 = 2.
    EXPECT_NE(page.find("<b id=\"spnDutyTotal\" style=\"color:#CC0000;\">2</b>"), std::string::npos);
    EXPECT_EQ(page.find("初&quot;一"), std::string::npos) << "neither the grade nor its classes";
    EXPECT_EQ(page.find("眼保健操"), std::string::npos);
    // Grade 11 stays selectable, since it holds the teacher's class.
    EXPECT_NE(page.find("<option value=\"11\">初二</option>"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::test
