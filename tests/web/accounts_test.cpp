// Accounts over the real server: registration with each of its answers, the user-data page and its
// update, signing out, coming back to the page a guest was sent away from, and a user whose data is
// markup on every page and reply that shows it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "base/password_hash.h"
#include "base/text_helpers.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;

// What the registration form posts for a new teacher.
TFields Registration(const std::map<std::string, std::string>& changes = {}) {
    TFields fields = {{"UserType", "0"},        {"Username", "wangxm"},     {"Password", "pw-12345678"},
                      {"Name", "王小明"},        {"Sex", "女"},               {"ID", "110101"},
                      {"Duty", "班主任"},        {"Address", "东城区"},       {"EMail", "wang@school.cn"},
                      {"Phone", "010-1234"},     {"QQ", "12345"},            {"WX", "wang_wx"},
                      {"Birthday", "1990-1-2"},  {"Photo", "1"},             {"Note", "第一行\r\n第二行"},
                      {"IP", "203.0.113.9"}};
    for (auto& [name, value] : fields)
        if (auto it = changes.find(name); it != changes.end()) value = it->second;
    return fields;
}

class TAccountsTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        ClassId = School.AddClass(10, 1, "初一1班");
        School.ReloadLists();
        TeacherId = School.AddUser("teacher", "王老师", 0, "teacher-pw");
        State().AllowRegister = true;
    }
    THttpReply PostFrom(const std::string& target, const std::string& body, const std::string& cookie = {},
                        const std::string& source = {}) {
        TFetchOptions options;
        options.Cookie = cookie;
        options.SourceAddress = source;
        return FetchWith(Server().Port(), "POST", target, body, options);
    }
    std::string SignIn(const std::string& user, const std::string& password) {
        THttpReply reply = Post("/AuthorizeUser", FormBody({{"Username", user}, {"Password", password}}));
        EXPECT_EQ(reply.Bytes, "Default.htm") << user;
        return SessionCookie(reply);
    }
    std::string UserText(const std::string& column, const std::string& userName) {
        return School.QueryText("select " + column + " from User where Username='" + userName + "'");
    }
    int ClassId = 0;
    int TeacherId = 0;
};

// ---- registration ---------------------------------------------------------------------------------

TEST_F(TAccountsTest, RegistrationRefusals) {
    struct TCase {
        const char* What;
        std::map<std::string, std::string> Changes;
        const char* Reply;
    } cases[] = {
        {"administrator type", {{"UserType", "2"}}, "204"},
        {"no type", {{"UserType", ""}}, "204"},
        {"one character", {{"Username", "w"}}, "204"},
        {"21 characters", {{"Username", std::string(21, 'w')}}, "204"},
        {"blank inside", {{"Username", "wang xm"}}, "204"},
        {"markup", {{"Username", "<script>"}}, "204"},
        {"reserved", {{"Username", "admin"}}, "204"},
        {"reserved in capitals", {{"Username", "ADMIN"}}, "204"},
        {"reserved Chinese", {{"Username", "管理员"}}, "204"},
        {"SQL keyword", {{"Username", "Select"}}, "204"},
        {"taken in other letters", {{"Username", "TEACHER"}}, "208"},
        {"password of 7", {{"Password", "1234567"}}, "209"},
        {"password of 129 bytes", {{"Password", std::string(129, 'p')}}, "209"},
        {"name too long", {{"Name", std::string(21, 'n')}}, "204"},
        {"line break in a name", {{"Name", "王\n小明"}}, "204"},
        {"control in the note", {{"Note", "a\x01"}}, "204"},
        {"e-mail", {{"EMail", "wang@school"}}, "204"},
        {"birthday", {{"Birthday", "1990-2-30"}}, "204"},
    };
    const long long before = School.QueryInt("select count(*) from User");
    for (const auto& c : cases) {
        THttpReply reply = Post("/UserRegister", FormBody(Registration(c.Changes)));
        EXPECT_EQ(reply.Bytes, c.Reply) << c.What;
        EXPECT_EQ(SessionCookie(reply), "") << c.What;
    }
    State().AllowRegister = false;
    EXPECT_EQ(Post("/UserRegister", FormBody(Registration())).Bytes, "209");
    EXPECT_EQ(School.QueryInt("select count(*) from User"), before);
}

TEST_F(TAccountsTest, RegistrationStoresTheUserAndSignsThemIn) {
    THttpReply reply = Post("/UserRegister", FormBody(Registration({{"Sex", "?"}, {"Photo", "9"}})));
    ASSERT_EQ(reply.Bytes, "Default.htm");
    const std::string cookie = SessionCookie(reply);
    ASSERT_NE(cookie, "");

    EXPECT_EQ(UserText("UserType||'|'||Name||'|'||Sex||'|'||Photo||'|'||Duty||'|'||EMail||'|'||WX", "wangxm"),
              "0|王小明|男|0|班主任|wang@school.cn|wang_wx");
    // The client's own address, whatever it posted; no rights.
    EXPECT_EQ(UserText("IP||'|'||ItemList||'|'||ClassList", "wangxm"), "127.0.0.1||");
    EXPECT_EQ(UserText("Note", "wangxm"), "第一行\r\n第二行");
    const std::string hash = UserText("Password", "wangxm");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("pw-12345678"), std::string::npos);
    EXPECT_TRUE(VerifyPassword(hash, "pw-12345678"));

    // Signed in: the bar says so, scoring is open, and the new account signs in again by itself.
    const std::string home = Get("/Default.htm", cookie).Text();
    EXPECT_NE(home.find("online0.gif\" align=\"absmiddle\" Border=\"0\"> 王小明 "), std::string::npos) << home;
    EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, "4051");
    EXPECT_EQ(Get("/ClassMark.htm", cookie).Status, 200);
    SignIn("wangxm", "pw-12345678");

    // A student, and a name in ideographs and the three marks.
    EXPECT_EQ(Post("/UserRegister", FormBody(Registration({{"UserType", "1"}, {"Username", "李.明_2-b"}}))).Bytes,
              "Default.htm");
    EXPECT_EQ(UserText("UserType", "李.明_2-b"), "1");
    SignIn("李.明_2-b", "pw-12345678");

    const std::string log = ReadLogText(State());
    EXPECT_NE(log.find("用户注册: 用户名 \"wangxm\" 类型 教师 地址 127.0.0.1"), std::string::npos) << log;
    EXPECT_NE(log.find("用户注册: 用户名 \"李.明_2-b\" 类型 学生 地址 127.0.0.1"), std::string::npos) << log;
}

TEST_F(TAccountsTest, RegistrationsPerAddressAreLimited) {
    const std::string source = "127.0.0.3";
    for (int i = 0; i < 5; ++i) {
        // Refusals do not use the quota up.
        EXPECT_EQ(PostFrom("/UserRegister", FormBody(Registration({{"Username", "admin"}})), {}, source).Bytes, "204");
        EXPECT_EQ(PostFrom("/UserRegister", FormBody(Registration({{"Username", "user" + std::to_string(i)}})), {},
                           source)
                      .Bytes,
                  "Default.htm")
            << i;
    }
    EXPECT_EQ(PostFrom("/UserRegister", FormBody(Registration({{"Username", "user5"}})), {}, source).Bytes, "209");
    EXPECT_EQ(UserText("count(*)", "user5"), "0");
    // Another address still may.
    EXPECT_EQ(PostFrom("/UserRegister", FormBody(Registration({{"Username", "user5"}})), {}, "127.0.0.4").Bytes,
              "Default.htm");
    EXPECT_EQ(UserText("IP", "user5"), "127.0.0.4");
}

// ---- the user-data page and its update ------------------------------------------------------------

TEST_F(TAccountsTest, TheUserDataPageShowsTheRowWithEveryValueEscaped) {
    School.Execute("update User set UserType=1,Sex='女',Photo='1',Birthday=julianday('1990-01-02')+0.5,"
                   "Name='\"><script>n()</script>',ID='a\"b',Duty='<b>x</b>',Address='&amp;',Phone='''p''',"
                   "EMail='e#WX#',QQ='q',WX='w',Note='</textarea><script>t()</script>' where Username='teacher'");
    const std::string cookie = SignIn("teacher", "teacher-pw");
    THttpReply reply = Get("/UserInfo.htm", cookie);
    ASSERT_EQ(reply.Status, 200);
    const std::string page = reply.Text();
    for (const char* expected :
         {"<title>实验中学 - 用户资料</title>", "<b>teacher</b>", "value=\"&quot;&gt;&lt;script&gt;n()&lt;/script&gt;\"",
          "value=\"a&quot;b\"", "value=\"&lt;b&gt;x&lt;/b&gt;\"", "value=\"&amp;amp;\"", "value=\"&#39;p&#39;\"",
          "value=\"e&#35;WX&#35;\"", "value=\"w\"", "value=\"1990-1-2\"",
          "id=\"UserType1\" value=\"1\" checked>", "id=\"Sex1\" value=\"女\" checked>", "id=\"Photo1\" value=\"1\" checked>",
          "<textarea name=\"Note\" id=\"Note\" rows=\"5\" cols=\"45\">&lt;/textarea&gt;&lt;script&gt;t()&lt;/script&gt;</textarea>",
          "<a href=\"Logout\"><img src=\"Logout.gif\" Border=\"0\"></a>"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
    for (const char* absent : {"<script>", "#姓名#", "#管理员#", "#个人说明#", "#出生日期#", "#头像0#", "#用户信息#",
                               "id=\"UserType\" value=\"0\" checked", "id=\"Photo\" value=\"0\" checked"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;

    // An administrator is named as one; a guest is sent to sign in.
    School.Execute("update User set UserType=2 where Username='teacher'");
    EXPECT_NE(Get("/UserInfo.htm", cookie).Text().find("<label for=\"UserType1\">学生</label> 管理员</td>"),
              std::string::npos);
    THttpReply guest = Get("/userinfo.htm");
    EXPECT_EQ(guest.Status, 302);
    EXPECT_EQ(guest.Header("location"), "Login.htm");
}

TEST_F(TAccountsTest, UpdatingTheUserData) {
    auto update = [&](const std::map<std::string, std::string>& changes, const std::string& cookie) {
        // The page posts no user name; one posted anyway is ignored.
        TFields fields = Registration(changes);
        if (!changes.count("Username"))
            std::erase_if(fields, [](const auto& field) { return field.first == "Username"; });
        return Post("/UserInfo", FormBody(fields), cookie).Bytes;
    };
    EXPECT_EQ(update({}, ""), "203");
    EXPECT_EQ(update({}, "OrvantaSession=00112233445566778899aabbccddeeff"), "203");
    EXPECT_EQ(UserText("Name", "teacher"), "王老师");

    const std::string cookie = SignIn("teacher", "teacher-pw");
    // An empty password keeps the old one; the type stays whatever is posted.
    EXPECT_EQ(update({{"Password", ""}, {"UserType", "2"}, {"Name", "王大明"}}, cookie), "0");
    EXPECT_EQ(UserText("UserType||'|'||Name||'|'||Duty||'|'||Photo", "teacher"), "0|王大明|班主任|1");
    EXPECT_EQ(UserText("IP", "teacher"), "");
    SignIn("teacher", "teacher-pw");
    // The bar shows the new name at once.
    EXPECT_NE(Get("/Default.htm", cookie).Text().find("> 王大明 "), std::string::npos);

    for (const auto& [changes, reply] : std::vector<std::pair<std::map<std::string, std::string>, std::string>>{
             {{{"Password", "short"}}, "204"},
             {{{"Password", std::string(129, 'p')}}, "204"},
             {{{"EMail", "x@y"}}, "204"},
             {{{"Phone", "1\t2"}}, "204"},
             {{{"Username", "hijack"}, {"Name", "x"}}, "0"},
         })
        EXPECT_EQ(update(changes, cookie), reply);
    EXPECT_EQ(UserText("count(*)", "teacher"), "1");  // the user name never changes this way

    // A new password ends the user's other sessions (whoever knew the old one is out), not this one.
    // (The row above posted the form's password, so that is the current one.)
    const std::string otherDevice = SignIn("teacher", "pw-12345678");
    EXPECT_EQ(update({{"Password", ""}}, otherDevice), "0");
    EXPECT_EQ(update({{"Password", "new-password-1"}}, cookie), "0");
    EXPECT_EQ(update({{"Password", ""}}, otherDevice), "203");
    EXPECT_EQ(update({{"Password", ""}}, cookie), "0");
    EXPECT_EQ(Post("/AuthorizeUser", FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}})).Bytes, "202");
    SignIn("teacher", "new-password-1");

    // A storage failure is its own answer, and logged.
    School.Execute("alter table User rename to UserGone");
    EXPECT_EQ(update({}, cookie), "214");
    EXPECT_NE(ReadLogText(State()).find("用户资料更新失败"), std::string::npos);
}

// ---- signing out and coming back ------------------------------------------------------------------

TEST_F(TAccountsTest, SigningOutEndsTheSessionOnTheServer) {
    const std::string cookie = SignIn("teacher", "teacher-pw");
    const std::size_t sessions = Server().Sessions().Count();
    THttpReply out = Get("/Logout", cookie);
    EXPECT_EQ(out.Status, 302);
    EXPECT_EQ(out.Header("location"), "Default.htm");
    const std::string expired = out.SetCookie("OrvantaSession");
    EXPECT_NE(expired.find("Max-Age=0"), std::string::npos) << expired;
    EXPECT_NE(expired.find("HttpOnly"), std::string::npos) << expired;
    EXPECT_EQ(Server().Sessions().Count(), sessions - 1);

    // The old cookie is a guest's: no scoring, no user data, the guest bar.
    EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, "4050");
    EXPECT_EQ(Get("/ClassMark.htm", cookie).Header("location"), "Login.htm");
    EXPECT_EQ(Post("/UserInfo", "Name=x", cookie).Bytes, "203");
    const std::string home = Get("/Default.htm", cookie).Text();
    EXPECT_NE(home.find("NAV[" + *State().WebService->NavSignedOut() + "]"), std::string::npos);
    EXPECT_NE(home.find("offline.gif"), std::string::npos);
    // Signing out without a session does no harm.
    EXPECT_EQ(Get("/logout").Status, 302);
}

// The app signs out through its own route: the fixed reply, and the session is gone.
TEST_F(TAccountsTest, TheAppsSignOutEndsTheSessionToo) {
    const std::string cookie = SignIn("teacher", "teacher-pw");
    EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, "4051");
    THttpReply out = Post("/App_Logout", "", cookie);
    EXPECT_EQ(out.Bytes, "210");
    EXPECT_NE(out.SetCookie("OrvantaSession").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, "4050");
    EXPECT_EQ(Post("/App_Logout", "").Bytes, "210");  // a guest's sign-out changes nothing
}

TEST_F(TAccountsTest, ASignInReturnsToTheAllowedPageAGuestCameFrom) {
    for (const char* page : {"ClassMark.htm", "UserInfo.htm"}) {
        THttpReply guest = Get(std::string("/") + page);
        EXPECT_EQ(guest.Status, 302);
        EXPECT_EQ(guest.Header("location"), "Login.htm");
        const std::string remember = guest.SetCookie("OrvantaReturn");
        EXPECT_EQ(remember, std::string("OrvantaReturn=") + page + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=600");

        THttpReply signedIn = Fetch(Server().Port(), "POST", "/AuthorizeUser",
                                    FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}}),
                                    remember.substr(0, remember.find(';')));
        EXPECT_EQ(signedIn.Bytes, page);
        EXPECT_NE(signedIn.SetCookie("OrvantaReturn").find("Max-Age=0"), std::string::npos);
        EXPECT_EQ(Get(std::string("/") + page, SessionCookie(signedIn)).Status, 200);
    }
    // Only the allow-list's own names come back; anything else in the cookie is the home page.
    struct TCase {
        const char* Cookie;
        const char* Reply;
    } cases[] = {
        {"OrvantaReturn=classmark.htm", "ClassMark.htm"},
        {"OrvantaReturn=http://evil.example/", "Default.htm"},
        {"OrvantaReturn=//evil.example", "Default.htm"},
        {"OrvantaReturn=ClassMark.htm?x=1", "Default.htm"},
        {"OrvantaReturn=Logout", "Default.htm"},
        {"OrvantaReturn=", "Default.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fetch(Server().Port(), "POST", "/AuthorizeUser",
                        FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}}), c.Cookie)
                      .Bytes,
                  c.Reply)
            << c.Cookie;
    // The app gets its JSON whatever the cookie says.
    THttpReply app = Fetch(Server().Port(), "POST", "/App_AuthorizeUser",
                           FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}}), "OrvantaReturn=ClassMark.htm");
    EXPECT_EQ(app.Bytes.substr(0, 3), "200");
}

// ---- a user whose data is markup ------------------------------------------------------------------

TEST_F(TAccountsTest, MarkupInUserDataStaysTextOnEveryPageAndReply) {
    const std::string name = "<script>alert('n')</script>";
    const std::string userName = "<img src=x onerror=alert(1)>";
    // An administrator, so that the app's scoring lists offer every class.
    const int probe = School.AddUser("probe", name, 2, "probe-pw-1");
    const int hidden = School.AddUser(userName, "", 0, "hidden-pw-1");
    const int monitor = School.AddUser("monitor", userName, 1, "monitor-pw-1");
    School.Execute("update Class set MasterID=" + std::to_string(probe) + ",MonitorID=" + std::to_string(monitor));
    School.ReloadLists();

    // Signed in as the user whose name is a script.
    const std::string cookie = SignIn("probe", "probe-pw-1");
    const std::string escapedName = "&lt;script&gt;alert(&#39;n&#39;)&lt;/script&gt;";
    for (const char* target : {"/Default.htm", "/ClassMark.htm", "/UserInfo.htm"}) {
        const std::string page = Get(target, cookie).Text();
        EXPECT_EQ(page.find("<script>alert"), std::string::npos) << target;
        EXPECT_NE(page.find(escapedName), std::string::npos) << target;
    }
    THttpReply app = Post("/App_AuthorizeUser", FormBody({{"Username", "probe"}, {"Password", "probe-pw-1"}}));
    ASSERT_EQ(app.Bytes.substr(0, 3), "200");
    EXPECT_EQ(app.Bytes.find_first_of("<>"), std::string::npos) << app.Bytes;
    EXPECT_EQ(nlohmann::json::parse(app.Text().substr(3))["UserName"], name);
    // The class lists of the app carry the master's and monitor's names.
    for (const std::string& target : {std::string("/App_Mark?GradeID=10&CategoryID=1"), std::string("/App_GetHome?GradeID=10")}) {
        THttpReply reply = Get(target, cookie);
        EXPECT_EQ(reply.Bytes.find_first_of("<>"), std::string::npos) << target << ": " << reply.Text();
        const auto json = nlohmann::json::parse(reply.Text().substr(3));
        ASSERT_FALSE(json["ClassList"].empty()) << target;
        EXPECT_EQ(json["ClassList"][0]["MasterName"], name) << target;
        EXPECT_EQ(json["ClassList"][0]["MonitorName"], userName) << target;
    }

    // A user name of markup cannot sign in by itself (the name is refused), but a session of such an
    // account (made before these rules) still shows it as text, and a type that is no number is not
    // written into a file name.
    EXPECT_EQ(Post("/AuthorizeUser", FormBody({{"Username", userName}, {"Password", "hidden-pw-1"}})).Bytes, "204");
    const std::string session = Server().Sessions().Create({{"Status", "Online"},
                                                            {"UserID", std::to_string(hidden)},
                                                            {"UserType", "0\" onerror=\"alert(2)"},
                                                            {"UserName", userName}});
    const std::string hiddenCookie = std::string("OrvantaSession=") + session;
    for (const char* target : {"/Default.htm", "/UserInfo.htm"}) {
        const std::string page = Get(target, hiddenCookie).Text();
        EXPECT_EQ(page.find("<img src=x"), std::string::npos) << target;
        EXPECT_EQ(page.find("onerror=\"alert"), std::string::npos) << target;
        EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << target;
    }
    EXPECT_NE(Get("/Default.htm", hiddenCookie).Text().find("<img src=\"online0.gif\""), std::string::npos);
}

}  // namespace
}  // namespace orvanta::test
