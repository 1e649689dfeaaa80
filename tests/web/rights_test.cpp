// What signed-in users may do, through the real server: who may post marks and which, the scoring
// form and the app's lists a limited user is offered, the weekly marks of a hidden category they may
// not see, and the log line of every submission.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "scoring_fragment_parts.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

// Grade ids as the fixture stores them. Home and the app routes always ask for GradeID=10, which
// is kGrade7, so only C1, C2 and C3 appear in the weekly tables and the app's class list.
constexpr int kGrade7 = 10;     // 初一
constexpr int kGrade8 = 11;     // 初二
constexpr int kGrade9 = 12;     // 初三
// Categories 1 and 2 get score scheme 1 in SetUp; 7 keeps whatever scheme the fixture gave it.
constexpr int kExercise = 1;    // 课间操, per day
constexpr int kEyes = 2;        // 眼保健操, per day
constexpr int kDiscipline = 7;  // 课堂纪律, per period
// The case table also uses type 7, which is none of these three, to check that an unknown type is
// held to its lists like a teacher.
constexpr int kAdministrator = 2, kTeacher = 0, kStudent = 1;
// 2024-01-03 falls on a Wednesday, so in the five-day rows Monday is the 1st, a mark dated
// 2024-01-02 lands in the second cell and this day's cell is the bold third one.
constexpr const char* kWednesday = "2024-01-03";


// Returns the text from the select's id attribute up to, but not including, its closing tag. If
// the id is absent, find yields npos and substr throws std::out_of_range, which fails the calling
// test.
std::string CategorySelect(const std::string& html) {
    const auto start = html.find("id=\"selCategory\"");
    return html.substr(start, html.find("</select>", start) - start);
}

// The options of the form's category select whose values are among ids, in page order.
std::string CategoryOptions(const std::string& html, const std::vector<int>& ids) {
    // Only the category select is searched, so options of other selects on the page never match.
    const std::string select = CategorySelect(html);
    // [^>]* lets attributes such as selected=true come before value, so the selected option
    // matches as well; value must be the last attribute.
    static const std::regex option("<option[^>]*value=\"(\\d+)\">[^<]*</option>");
    std::string options;
    // Each kept option is appended with its whole markup, so two pages compare equal only if the
    // kept options, their order and their attributes all agree.
    for (std::sregex_iterator it(select.begin(), select.end(), option), end; it != end; ++it)
        if (std::find(ids.begin(), ids.end(), std::stoi((*it)[1])) != ids.end()) options += it->str();
    return options;
}

// Five classes in three grades, two hidden categories and a term that spans kWednesday are added
// for every test.
class RightsTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        // Order matters: C1 to C3 share grade 10 and are numbered 1 to 3, which fixes the row
        // order of the weekly tables and of the app's ClassList.
        C1 = School.AddClass(kGrade7, 1, "一班");
        C2 = School.AddClass(kGrade7, 2, "二班");
        C3 = School.AddClass(kGrade7, 3, "三班");
        C4 = School.AddClass(kGrade8, 1, "四班");
        C5 = School.AddClass(kGrade9, 1, "五班");
        // The two hidden categories differ in name, in the third argument and in the fifth
        // argument; the tests treat the second one as the per-period kind.
        Hidden = School.AddCategory("晨检", 1, 8, false, false, false);
        HiddenPerPeriod = School.AddCategory("午休", 1, 9, false, true, false);
        School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20");
        // The lists are reloaded after this direct edit, so the server sees the new scheme.
        School.Execute("update Category set ScoreSchemeID=1 where CategoryID in (1,2)");  // 0-100
        School.ReloadLists();
    }

    // A user with the two lists as stored (empty: NULL); returns the id.
    int AddUser(const std::string& username, int type, const std::string& items, const std::string& classes) {
        // The items text is pasted between single quotes in the SQL. The lists used in these tests
        // hold only digits, backticks and letters.
        const int id = School.AddUser(username, username + "老师", type, "pw", classes);
        if (!items.empty())
            School.Execute("update User set ItemList='" + items + "' where UserID=" + std::to_string(id));
        return id;
    }
    // The password matches the one AddUser stores. EXPECT rather than ASSERT lets a failed sign-in
    // go on with whatever cookie the reply carries, naming the user in the failure.
    std::string SignIn(const std::string& username) {
        const THttpReply reply = Post("/AuthorizeUser", "Username=" + username + "&Password=pw");
        EXPECT_EQ(reply.Bytes, "Default.htm") << username;
        return SessionCookie(reply);
    }
    // A user signed in; the cookie is in Cookie.
    int SignedInUser(const std::string& username, int type, const std::string& items, const std::string& classes) {
        const int id = AddUser(username, type, items, classes);
        Cookie = SignIn(username);
        return id;
    }
    // Joins ids with backticks, as the stored lists are written: List({7, 1}) gives "7`1", and an
    // empty list gives "".
    std::string List(std::initializer_list<int> ids) {
        std::string text;
        for (int id : ids) text += (text.empty() ? "" : "`") + std::to_string(id);
        return text;
    }
    // An empty cookie asks as a guest. The grade and day are fixed, so two calls differ only by
    // category and user.
    std::string Home(int category, const std::string& cookie) {
        return Post("/Get_HomePage", "CategoryID=" + std::to_string(category) + "&GradeID=10&CreateDate=" +
                                         kWednesday,
                    cookie)
            .Text();
    }
    // Joins every file in the Log folder. The directory order is unspecified, so callers only
    // search and count in the result.
    std::string LogText() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(School.Folder() / "Log"))
            text += ReadFile(entry.path());
        return text;
    }

    // Set in SetUp; the ids are whatever the fixture hands out, never assumed to be 1 to 5.
    int C1 = 0, C2 = 0, C3 = 0, C4 = 0, C5 = 0;
    int Hidden = 0, HiddenPerPeriod = 0;
    std::string Cookie;
};

TEST_F(RightsTest, SubmissionsFollowTheRightsOfTheSignedInUser) {
    // kDeletedUser and kDemotedAdministrator sign in first and then change the user row, so the
    // request carries a cookie whose user is gone or whose rights have dropped.
    enum TWho { kSignedIn, kGuest, kDeletedUser, kDemotedAdministrator };
    struct TCase {
        const char* Name;
        TWho Who;
        int Type;
        std::string Items, Classes;
        bool App;
        int Category;
        std::vector<int> Posted;
        const char* Reply;
        bool Stored;
    };
    const std::string own = List({C1, C2});
    const std::vector<TCase> cases = {
        {"administrator", kSignedIn, kAdministrator, "", "", false, kExercise, {C1, C4}, "800", true},
        {"teacher within the lists", kSignedIn, kTeacher, List({kDiscipline, kExercise}), own, false, kExercise, {C2, C1}, "800", true},
        {"teacher, another category", kSignedIn, kTeacher, List({kDiscipline}), own, false, kExercise, {C1}, "802", false},
        {"teacher, a foreign class among their own", kSignedIn, kTeacher, List({kExercise}), own, false, kExercise, {C1, C4, C2}, "803", false},
        {"teacher without classes", kSignedIn, kTeacher, List({kExercise}), "", false, kExercise, {C1}, "803", false},
        {"student with rights", kSignedIn, kStudent, List({kExercise}), List({C3}), false, kExercise, {C3}, "800", true},
        {"student without an item list", kSignedIn, kStudent, "", List({C3}), false, kExercise, {C3}, "802", false},
        {"student without any list", kSignedIn, kStudent, "", "", false, kExercise, {C3}, "803", false},
        {"unknown user type, limited", kSignedIn, 7, List({kExercise}), List({C1}), false, kExercise, {C4}, "803", false},
        {"guest", kGuest, 0, "", "", false, kExercise, {C1}, "203", false},
        {"user deleted after signing in", kDeletedUser, kAdministrator, "", "", false, kExercise, {C1}, "203", false},
        {"administrator made a teacher after signing in", kDemotedAdministrator, kAdministrator, "", "", false, kExercise, {C1}, "803", false},
        {"app: administrator", kSignedIn, kAdministrator, "", "", true, kExercise, {C1}, "8000", true},
        {"app: teacher within the lists", kSignedIn, kTeacher, List({kExercise}), own, true, kExercise, {C1, C2}, "8000", true},
        {"app: teacher, another category", kSignedIn, kTeacher, List({kEyes}), own, true, kExercise, {C1}, "8020", false},
        {"app: teacher, a foreign class", kSignedIn, kTeacher, List({kExercise}), own, true, kExercise, {C2, C5}, "8030", false},
        {"app: teacher without classes", kSignedIn, kTeacher, List({kExercise}), "", true, kExercise, {C1}, "8030", false},
        {"app: guest", kGuest, 0, "", "", true, kExercise, {C1}, "4050", false},
        {"app: user deleted after signing in", kDeletedUser, kTeacher, List({kExercise}), own, true, kExercise, {C1}, "4050", false},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Marks are cleared for each case so the counts below see only that case's submission.
        School.Execute("delete from Mark");
        int userId = 0;
        Cookie.clear();
        // Each case needs a new username (user1, user2, …) because users from earlier cases stay
        // in the table. Guests keep userId 0 and the cleared cookie.
        if (c.Who != kGuest) userId = SignedInUser("user" + std::to_string(++n), c.Type, c.Items, c.Classes);
        if (c.Who == kDeletedUser) School.Execute("delete from User where UserID=" + std::to_string(userId));
        // The demoted user becomes type 0, a teacher with empty lists, so the case expects the
        // same refusal as a teacher without classes.
        if (c.Who == kDemotedAdministrator)
            School.Execute("update User set UserType=0 where UserID=" + std::to_string(userId));

        std::string body = "selCategory=" + std::to_string(c.Category) + "&txtCreateDate=2024-03-05";
        for (std::size_t i = 0; i < c.Posted.size(); ++i)
            body += "&txtClassScore-" + std::to_string(c.Posted[i]) + "=" + std::to_string(60 + i);
        // The web and app routes answer with different code sets for the same outcome, as the
        // table shows ("800" against "8000").
        EXPECT_EQ(Post(c.App ? "/APP_PostMark" : "/PostClassMark", body, Cookie).Bytes, c.Reply);

        // A submission stores all its classes or none. {C1, C4, C2} from a teacher owning C1 and
        // C2 must leave no mark, not just C4 left out.
        const long long stored = c.Stored ? static_cast<long long>(c.Posted.size()) : 0;
        EXPECT_EQ(School.QueryInt("select count(*) from Mark"), stored);
        // For guests userId is 0, so this count is 0 as well.
        EXPECT_EQ(School.QueryInt("select count(*) from Mark where MarkerID=" + std::to_string(userId)), stored)
            << "every mark written carries its scorer";
    }
}

TEST_F(RightsTest, PostsWithoutParametersAnswerAsBefore) {
    SignedInUser("wang", kTeacher, List({kExercise}), List({C1}));
    // Run once with the teacher's cookie and once as a guest: the web route redirects either way,
    // while the app route's reply depends on the cookie.
    for (const std::string& cookie : {Cookie, std::string()}) {
        const THttpReply web = Post("/PostClassMark", "", cookie);
        EXPECT_EQ(web.Status, 302);
        EXPECT_EQ(web.Header("location"), "classmark.htm");
        EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, cookie.empty() ? "4050" : "4051");
    }
}

TEST_F(RightsTest, EverySubmissionLeavesOneLogLineWithoutScoresOrPasswords) {
    const int id = SignedInUser("wang", kTeacher, List({kExercise}), List({C1, C2}));
    // The extra Password field is there only to prove it never reaches the log.
    ASSERT_EQ(Post("/PostClassMark",
                   "selCategory=1&txtCreateDate=2024-03-05&txtClassScore-" + std::to_string(C1) +
                       "=61&txtClassScore-" + std::to_string(C2) + "=62&Password=pw",
                   Cookie)
                  .Bytes,
              "800");
    // Category 2 is not in the teacher's items, so the app refuses. The log line below records
    // this as 802, not the app's 8020.
    ASSERT_EQ(Post("/APP_PostMark", "selCategory=2&txtCreateDate=2024-03-05&txtClassScore-" + std::to_string(C1) + "=63",
                   Cookie)
                  .Bytes,
              "8020");
    // No cookie is passed, so this posts as a guest. The class id 1 is a literal, and the log
    // still counts one class.
    ASSERT_EQ(Post("/PostClassMark", "selCategory=1&txtCreateDate=2024-03-06&txtClassScore-1=1").Bytes, "203");

    const std::string log = LogText();
    // Three submissions give exactly three log lines: one accepted, one refused, one from a guest.
    EXPECT_EQ(Count(log, "评分提交"), 3u) << log;
    EXPECT_NE(log.find("评分提交：用户 " + std::to_string(id) + " wang老师，项目 1，日期 2024-03-05，班级 2 个，答复 800"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("APP 评分提交：用户 " + std::to_string(id) + " wang老师，项目 2，日期 2024-03-05，班级 1 个，答复 802"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("评分提交：用户 0 (访客)，项目 1，日期 2024-03-06，班级 1 个，答复 203"), std::string::npos) << log;
    // "=61" would reveal a score and "pw&" the password followed by the next field, so neither may
    // appear in the log.
    for (const char* secret : {"txtClassScore", "=61", "Password", "pw&"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(RightsTest, HiddenCategoryShowsForeignClassesAsStars) {
    // Both categories get the same three marks: C1 with 8 on Tuesday and 9 on Wednesday, C2 with 7
    // on Wednesday.
    for (int category : {Hidden, kExercise}) {
        School.AddMark(category, kGrade7, C1, 0, 8, "2024-01-02");
        School.AddMark(category, kGrade7, C1, 0, 9, kWednesday);
        School.AddMark(category, kGrade7, C2, 0, 7, kWednesday);
    }
    // The fourth argument, 2, sets the per-period mark apart from the others, which all pass 0.
    School.AddMark(HiddenPerPeriod, kGrade7, C2, 2, 5, kWednesday);
    const std::string guestHidden = Home(Hidden, "");
    const std::string guestVisible = Home(kExercise, "");
    AddUser("admin", kAdministrator, "", "");
    const std::string admin = SignIn("admin");
    // The administrator sees exactly the guest's pages, so only limited users are affected.
    EXPECT_EQ(Home(Hidden, admin), guestHidden);
    EXPECT_EQ(Home(kExercise, admin), guestVisible);
    // The guest's hidden page has no stars, and C2's 7 sits in the bold Wednesday cell.
    EXPECT_EQ(Count(guestHidden, ">*</td>"), 0u);
    EXPECT_NE(guestHidden.find("<td style=\"font-weight:bold;\">7</td>"), std::string::npos) << "everyone sees it";

    SignedInUser("wang", kTeacher, List({kExercise}), List({C1}));
    const auto row = [](const std::string& name, const std::string& cells) {
        return "<tr><td style=\"background-color:#F7FFFF;color:#336699;\">" + name + "</td>" + cells + "</tr>";
    };
    // A starred row has all five day cells starred, with the third one bold like any Wednesday
    // cell.
    const std::string stars = "<td>*</td><td>*</td><td style=\"font-weight:bold;\">*</td><td>*</td><td>*</td>";
    const std::string teacherHidden = Home(Hidden, Cookie);
    EXPECT_NE(teacherHidden.find(row("初一(1)班", "<td></td><td>8</td><td style=\"font-weight:bold;\">9</td><td></td><td></td>")),
              std::string::npos)
        << teacherHidden;
    EXPECT_NE(teacherHidden.find(row("初一(2)班", stars)), std::string::npos) << teacherHidden;
    EXPECT_NE(teacherHidden.find(row("初一(3)班", stars)), std::string::npos) << "an empty class looks the same";
    // Two foreign rows, C2 and C3, times five days give 10. C4 and C5 are not in grade 10 and do
    // not appear.
    EXPECT_EQ(Count(teacherHidden, ">*</td>"), 10u);

    // A hidden per-period category: the cells keep that kind's style, with nothing to click.
    const std::string perPeriod = Home(HiddenPerPeriod, Cookie);
    EXPECT_NE(perPeriod.find(row("初一(2)班", "<td style=\"color:#336699;\">*</td><td style=\"color:#336699;\">*</td>"
                                              "<td style=\"font-weight:bold;color:#336699;\">*</td>"
                                              "<td style=\"color:#336699;\">*</td><td style=\"color:#336699;\">*</td>")),
              std::string::npos)
        << perPeriod;
    // No ShowMessage text appears anywhere on the page.
    EXPECT_EQ(perPeriod.find("ShowMessage"), std::string::npos);

    // A visible category hides nothing: the page is everyone's.
    EXPECT_EQ(Home(kExercise, Cookie), guestVisible);
}

TEST_F(RightsTest, ScoringFormOffersOnlyWhatTheUserMayScore) {
    // Without a cookie the form route answers 203 instead of a form.
    EXPECT_EQ(Post("/Get_ClassMarkPage", "CategoryID=1&CreateDate=2024-03-05").Bytes, "203");

    AddUser("admin", kAdministrator, "", "");
    const std::string admin = Post("/Get_ClassMarkPage", "CategoryID=1&CreateDate=2024-03-05", SignIn("admin")).Text();
    // The administrator is offered every class in all three grades.
    for (int id : {C1, C2, C3, C4, C5}) EXPECT_NE(admin.find("txtClassScore-" + std::to_string(id)), std::string::npos);

    // Their categories in the school's order, not the list's; non-numbers and unknown ids offer nothing.
    SignedInUser("wang", kTeacher, "7`x`1`999", List({C4, C1}));
    const auto form = [&](const std::string& category) {
        return Post("/Get_ClassMarkPage", "CategoryID=" + category + "&CreateDate=2024-03-05", Cookie).Text();
    };
    const std::string teacher = form("1");
    // The teacher's options are picked from every category id while the administrator's are picked
    // from only 1 and 7. The two strings match only if the teacher's select holds exactly 1 then
    // 7, each with the same markup, including the selected mark on 1.
    EXPECT_EQ(CategoryOptions(teacher, {kExercise, kDiscipline, 2, 3, 4, 5, 6, Hidden, HiddenPerPeriod}),
              CategoryOptions(admin, {kExercise, kDiscipline}));
    EXPECT_EQ(Count(CategorySelect(teacher), "<option"), 2u);
    const std::string classes = ClassPart(teacher);
    // The classes C4 and C1 give one grade heading each, 初一 and 初二.
    EXPECT_NE(classes.find("初一</td></tr>"), std::string::npos);
    EXPECT_NE(classes.find("初二</td></tr>"), std::string::npos);
    EXPECT_EQ(classes.find("初三"), std::string::npos) << "no grade without one of their classes";
    EXPECT_EQ(Count(classes, "id=\"txtClassScore-"), 2u);
    for (int id : {C1, C4}) EXPECT_NE(classes.find("id=\"txtClassScore-" + std::to_string(id) + "\""), std::string::npos);

    // A category they may not score is as none asked: the form of their first category.
    for (const std::string& category : {std::string("2"), std::string("0"), std::string(), std::string("-1"),
                                        std::to_string(Hidden)}) {
        SCOPED_TRACE(category);
        EXPECT_EQ(form(category), teacher);
    }
    // 7 is on the list, so its option is the one marked selected.
    EXPECT_NE(form("7").find("<option selected=true value=\"7\">"), std::string::npos);

    // Without classes there is nothing to score: the form says so instead of the class part.
    SignedInUser("li", kTeacher, List({kExercise}), "");
    const std::string empty = form("1");
    // Only the class part is replaced. The select, the post button and the category details
    // remain, as the checks below confirm.
    EXPECT_EQ(ClassPart(empty), "<tr><td><font color=red><b>暂无授权班级</b></font></td></tr>");
    EXPECT_NE(empty.find("id=\"selCategory\""), std::string::npos);
    EXPECT_NE(empty.find("id=\"btnPost\""), std::string::npos);
    EXPECT_NE(empty.find("id=\"CategoryDetailed\""), std::string::npos);
}

TEST_F(RightsTest, AppListsAndWeekFollowTheRights) {
    School.AddMark(Hidden, kGrade7, C1, 0, 8, "2024-01-02");
    School.AddMark(Hidden, kGrade7, C2, 0, 7, kWednesday);
    const std::string params = "GradeID=10&CreateDate=" + std::string(kWednesday) + "&CategoryID=";
    // Every app reply must come back with status 200 before its text is compared.
    const auto app = [&](const std::string& route, const std::string& body, const std::string& cookie) {
        const THttpReply reply = Post(route, body, cookie);
        EXPECT_EQ(reply.Status, 200);
        return reply.Text();
    };
    const std::string guestMark = app("/APP_Mark", params + "1", "");
    const std::string guestHome = app("/App_GetHome", params + std::to_string(Hidden), "");
    AddUser("admin", kAdministrator, "", "");
    const std::string admin = SignIn("admin");
    EXPECT_EQ(app("/APP_Mark", params + "1", admin), guestMark);
    std::string adminHome = app("/App_GetHome", params + std::to_string(Hidden), admin);
    // The administrator's home reply differs from the guest's only in this flag. It is swapped to
    // "0" before the whole texts are compared.
    const std::string online = "\"Online\":\"1\"";
    ASSERT_NE(adminHome.find(online), std::string::npos);
    EXPECT_EQ(adminHome.replace(adminHome.find(online), online.size(), "\"Online\":\"0\""), guestHome);

    // The lists hold 7 before 1 and C1, C4, C3 in that order, to show the replies use the school's
    // order.
    SignedInUser("wang", kTeacher, List({kDiscipline, kExercise}), List({C1, C4, C3}));
    const auto ids = [](const nlohmann::json& list, const char* key) {
        std::vector<std::string> result;
        for (const auto& item : list) result.push_back(item[key]);
        return result;
    };
    // The first three characters of the reply come before the JSON and are skipped.
    const auto mark = nlohmann::json::parse(app("/APP_Mark", params + "1", Cookie).substr(3));
    EXPECT_EQ(ids(mark["ItemList"], "CategoryID"), (std::vector<std::string>{"1", "7"}));
    // Grade 12 is left out because none of C1, C4 and C3 is in it.
    EXPECT_EQ(ids(mark["GradeList"], "GradeID"), (std::vector<std::string>{"10", "11"}));
    // ClassList holds only grade 10's classes that the teacher owns: C1 and C3, not C2.
    EXPECT_EQ(ids(mark["ClassList"], "ClassID"), (std::vector<std::string>{std::to_string(C1), std::to_string(C3)}));
    // Asking for a category off their list gives their first one, as on the site.
    EXPECT_EQ(app("/APP_Mark", params + "2", Cookie), app("/APP_Mark", params + "0", Cookie));

    // The week of a hidden category: their own classes' scores, stars for the others.
    const auto home = nlohmann::json::parse(app("/App_GetHome", params + std::to_string(Hidden), Cookie).substr(3));
    // The teacher is offered as many categories here as the guest, hidden ones included.
    EXPECT_EQ(home["ItemList"].size(), nlohmann::json::parse(guestHome.substr(3))["ItemList"].size()) << "all listed";
    std::vector<std::string> scores;
    for (const auto& item : home["ClassList"]) scores.push_back(item["Score"]);
    // Each Score is five backtick-separated days. C1 shows its Tuesday 8. C2, which is not the
    // teacher's, shows five stars even though it has a mark. C3, which is the teacher's but has no
    // marks, shows five empty fields.
    EXPECT_EQ(scores, (std::vector<std::string>{"`8```", "*`*`*`*`*", "````"}));
    // A visible category hides nothing.
    const auto visible = nlohmann::json::parse(app("/App_GetHome", params + "1", Cookie).substr(3));
    // This test adds no marks to category 1, so every class shows five empty days and no stars.
    for (const auto& item : visible["ClassList"]) EXPECT_EQ(item["Score"], "````");
}

}  // namespace
}  // namespace orvanta::test
