// The server under attack: writes by GET, posts from other sites, guessing passwords by name and by
// address and in parallel, the cost of names that do not exist, the headers of every kind of reply and
// what reaches the log.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/password_hash.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

using THeaders = std::vector<std::pair<std::string, std::string>>;

// Each test starts with one class, category 1 scored 0 to 100, one teacher account with a known
// password and registration allowed.
class TRequestSecurityTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        ClassId = School.AddClass(10, 1, "初一1班");
        School.Execute("update Category set ScoreSchemeID=1 where CategoryID=1");  // 0-100
        School.ReloadLists();
        School.AddUser("teacher", "王老师", 2, "teacher-pw");
        State().AllowRegister = true;
    }
    // Every request goes through FetchWith to the running server. The cookie, extra headers and
    // source address are optional, and source, when set, is the local address the request is sent
    // from.
    THttpReply Send(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& cookie = {}, const THeaders& headers = {}, const std::string& source = {}) {
        TFetchOptions options;
        options.Cookie = cookie;
        options.Headers = headers;
        options.SourceAddress = source;
        return FetchWith(Server().Port(), method, target, body, options);
    }
    THttpReply SignInFrom(const std::string& user, const std::string& password, const std::string& source = {}) {
        // Posts the sign-in form with no cookie and no extra headers.
        return Send("POST", "/AuthorizeUser", FormBody({{"Username", user}, {"Password", password}}), {}, {}, source);
    }
    std::string SignIn() {
        THttpReply reply = SignInFrom("teacher", "teacher-pw");
        // A successful sign-in answers with the body "Default.htm".
        EXPECT_EQ(reply.Bytes, "Default.htm");
        return SessionCookie(reply);
    }
    // This is exactly the scheme, host and port the server sees as its own site.
    std::string Origin() { return "http://127.0.0.1:" + std::to_string(Server().Port()); }
    // A score of 90 for the class today in 课间操, as the scoring form posts it.
    std::string ScoreQuery(const std::string& score = "90") const {
        // The class's field name carries its ClassId, so the posted score lands on the fixture's
        // class.
        return "selCategory=1&selPeriod=0&txtCreateDate=" + TDate::Today().Short() + "&txtClassScore-" +
               std::to_string(ClassId) + "=" + score;
    }
    // Counts the rows in Mark, which is how these tests tell whether a write happened.
    long long Marks() { return School.QueryInt("select count(*) from Mark"); }
    int ClassId = 0;
};

TEST_F(TRequestSecurityTest, WriteRoutesIgnoreTheParametersOfAGet) {
    const std::string cookie = SignIn();
    const long long users = School.QueryInt("select count(*) from User");

    // A GET to a write route redirects the web form back to its page and never reads the score in
    // the query.
    THttpReply web = Get("/PostClassMark?" + ScoreQuery(), cookie);
    EXPECT_EQ(web.Status, 302);
    EXPECT_EQ(web.Header("location"), "classmark.htm");
    // The app route answers "4051" to the same GET instead.
    EXPECT_EQ(Get("/APP_PostMark?" + ScoreQuery(), cookie).Bytes, "4051");
    EXPECT_EQ(Marks(), 0);

    // An existing mark is not deleted by a GET that posts an empty score.
    ASSERT_EQ(Post("/PostClassMark", ScoreQuery(), cookie).Bytes, "800");
    ASSERT_EQ(Marks(), 1);
    // An empty score would clear the mark if the GET parameters were used; neither GET nor HEAD
    // changes the count.
    EXPECT_EQ(Get("/PostClassMark?" + ScoreQuery(""), cookie).Status, 302);
    EXPECT_EQ(Send("HEAD", "/PostClassMark?" + ScoreQuery(""), "", cookie).Status, 302);
    EXPECT_EQ(Marks(), 1);

    struct TCase {
        std::string Target, Location;
    } redirects[] = {
        {"/AuthorizeUser?Username=teacher&Password=teacher-pw", "Login.htm"},
        {"/UserRegister?UserType=0&Username=newbie&Password=pw-12345678", "Register.htm"},
        {"/UserInfo?Name=hacked&Password=hacked-pw-1", "UserInfo.htm"},
    };
    for (const auto& c : redirects) {
        // Each write route reached by GET redirects to its own page and sets no session cookie.
        THttpReply reply = Get(c.Target, cookie);
        EXPECT_EQ(reply.Status, 302) << c.Target;
        EXPECT_EQ(reply.Header("location"), c.Location) << c.Target;
        EXPECT_EQ(SessionCookie(reply), "") << c.Target;
    }
    // The app sign-in answers "201", the same reply that names without an account get, so the name
    // in the query was not seen.
    EXPECT_EQ(Get("/App_AuthorizeUser?Username=teacher&Password=teacher-pw").Bytes, "201");
    // No user was added, the name was not changed and the password still works.
    EXPECT_EQ(School.QueryInt("select count(*) from User"), users);
    EXPECT_EQ(School.QueryText("select Name from User where Username='teacher'"), "王老师");
    EXPECT_EQ(SignInFrom("teacher", "teacher-pw").Bytes, "Default.htm");
}

TEST_F(TRequestSecurityTest, PostsFromAnotherSiteAreForbiddenAndDoNothing) {
    const std::string cookie = SignIn();
    const long long users = School.QueryInt("select count(*) from User");
    // These are five header sets that are not this site. Port 1 differs from the server only in
    // its port. The fourth set pairs a foreign Origin with this site's Referer.
    const THeaders foreign[] = {
        {{"Origin", "http://evil.example"}},
        {{"Origin", "null"}},
        {{"Origin", "http://127.0.0.1:1"}},
        {{"Origin", "http://evil.example"}, {"Referer", Origin() + "/ClassMark.htm"}},
        {{"Referer", "http://evil.example/page.html"}},
    };
    struct TRoute {
        std::string Target, Body;
    } routes[] = {
        {"/PostClassMark", ScoreQuery()},
        {"/APP_PostMark", ScoreQuery()},
        {"/AuthorizeUser", FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}})},
        {"/App_AuthorizeUser", FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}})},
        {"/UserRegister", FormBody({{"UserType", "0"}, {"Username", "newbie"}, {"Password", "pw-12345678"}})},
        {"/UserInfo", FormBody({{"Name", "hacked"}, {"Password", "hacked-pw-1"}})},
    };
    // Five header sets times six routes gives thirty posts, each answered 403 with no session
    // cookie.
    for (const auto& headers : foreign) {
        for (const auto& route : routes) {
            THttpReply reply = Send("POST", route.Target, route.Body, cookie, headers);
            EXPECT_EQ(reply.Status, 403) << route.Target << " " << headers.front().second;
            EXPECT_EQ(reply.Bytes, "403 Forbidden");
            EXPECT_EQ(SessionCookie(reply), "") << route.Target;
        }
    }
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(School.QueryInt("select count(*) from User"), users);
    EXPECT_EQ(School.QueryText("select Name from User where Username='teacher'"), "王老师");
    // None of the refused sign-ins made a session, so only the one from SignIn remains.
    EXPECT_EQ(Server().Sessions().Count(), 1u);

    // This site's own pages, and clients that send neither header (the app, scripts).
    const THeaders own[] = {{{"Origin", Origin()}}, {{"Referer", Origin() + "/ClassMark.htm"}}, {}};
    for (const auto& headers : own)
        EXPECT_EQ(Send("POST", "/PostClassMark", ScoreQuery(), cookie, headers).Bytes, "800");
    EXPECT_EQ(Send("POST", "/UserInfo", FormBody({{"Name", "王大明"}}), cookie, {{"Origin", Origin()}}).Bytes, "0");
    EXPECT_EQ(Send("POST", "/AuthorizeUser", FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}}), {},
                   {{"Referer", Origin() + "/Login.htm"}})
                  .Bytes,
              "Default.htm");
    // Reading is never refused, whoever links to it.
    EXPECT_EQ(Send("GET", "/Default.htm", "", {}, {{"Origin", "http://evil.example"}}).Status, 200);
    // Get_HomePage is not a write route, so a cross-site POST to it is served.
    EXPECT_EQ(Send("POST", "/Get_HomePage", "seed=1", {}, {{"Origin", "http://evil.example"}}).Status, 200);
}

TEST_F(TRequestSecurityTest, EveryKindOfReplyCarriesTheSecurityHeaders) {
    // Each case reaches the reply by a different path, and every one must carry the three headers.
    struct TCase {
        std::string What;
        std::function<THttpReply()> Request;
        int Status;
    } cases[] = {
        {"page", [&] { return Get("/Default.htm"); }, 200},
        {"fragment", [&] { return Get("/App_GetReport"); }, 200},
        {"static file", [&] { return Get("/style.css"); }, 200},
        {"redirect", [&] { return Get("/ClassMark.htm"); }, 302},
        {"not found", [&] { return Get("/nothing.png"); }, 200},
        {"forbidden", [&] { return Send("POST", "/PostClassMark", "a=1", {}, {{"Origin", "null"}}); }, 403},
        {"too large", [&] { return Post("/AuthorizeUser", std::string(1024 * 1024 + 1, 'a')); }, 413},
        {"server error",
         [&] {
             // Dropping Class breaks the page for good, so this case has to come last.
             State().MainDb->Connection().Execute("drop table Class");
             return Get("/Default.htm");
         },
         500},
    };
    for (const auto& c : cases) {
        THttpReply reply = c.Request();
        EXPECT_EQ(reply.Status, c.Status) << c.What;
        EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff") << c.What;
        EXPECT_EQ(reply.Header("x-frame-options"), "SAMEORIGIN") << c.What;
        EXPECT_EQ(reply.Header("content-security-policy"), "frame-ancestors 'self'") << c.What;
    }
}

TEST_F(TRequestSecurityTest, GuessingOneNameIsThrottledBeforeAnyPasswordCheck) {
    // Five wrong passwords are checked and answered "202".
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SignInFrom("teacher", "guess" + std::to_string(i)).Bytes, "202") << i;
    // The name in other letters is the same name; even the right password waits now.
    const long long hashes = PasswordHashLoad().Started;
    for (const char* name : {"teacher", "TEACHER", "Teacher"})
        EXPECT_EQ(SignInFrom(name, "teacher-pw").Bytes, "206") << name;
    EXPECT_EQ(Post("/App_AuthorizeUser", FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}})).Bytes, "206");
    EXPECT_EQ(PasswordHashLoad().Started, hashes);
    // From another address too: the name is what is guessed.
    EXPECT_EQ(SignInFrom("teacher", "teacher-pw", "127.0.0.5").Bytes, "206");
    // Other names are not concerned.
    School.AddUser("li", "李老师", 0, "li-password");
    EXPECT_EQ(SignInFrom("li", "li-password").Bytes, "Default.htm");

    const std::string log = ReadLogText(State());
    // The log names the blocked user and the address.
    EXPECT_NE(log.find("登录失败次数过多，暂停该用户名的登录: 用户名 \"teacher\" 地址 127.0.0.1"), std::string::npos) << log;
    // No password, wrong or right, appears in the log.
    for (const char* secret : {"guess0", "guess4", "teacher-pw", "li-password"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(TRequestSecurityTest, GuessingFromOneAddressIsThrottledForEveryName) {
    const std::string attacker = "127.0.0.2";
    // Twenty failed sign-ins with names that have no account each answer "201".
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(SignInFrom("nobody" + std::to_string(i), "x", attacker).Bytes, "201") << i;
    // After twenty failures the address is blocked for every name, even the right password.
    EXPECT_EQ(SignInFrom("teacher", "teacher-pw", attacker).Bytes, "206");
    EXPECT_EQ(SignInFrom("nobody99", "x", attacker).Bytes, "206");
    // Everyone else signs in as before.
    EXPECT_EQ(SignInFrom("teacher", "teacher-pw").Bytes, "Default.htm");
    // The log line names the twentieth name and the blocked address.
    EXPECT_NE(ReadLogText(State()).find("登录失败次数过多，暂停该地址的登录: 用户名 \"nobody19\" 地址 127.0.0.2"),
              std::string::npos);
}

TEST_F(TRequestSecurityTest, ParallelGuessesOfOneNameGetNoMoreThanTheLimitOfChecks) {
    const long long hashes = PasswordHashLoad().Started;
    std::vector<std::future<THttpReply>> replies;
    // Twelve wrong guesses for one name are sent at the same time.
    for (int i = 0; i < 12; ++i)
        replies.push_back(std::async(std::launch::async, [this, i] { return SignInFrom("teacher", "guess" + std::to_string(i)); }));
    int wrong = 0, throttled = 0;
    for (auto& reply : replies) {
        const std::string answer = reply.get().Bytes;
        wrong += answer == "202";
        throttled += answer == "206";
    }
    EXPECT_EQ(wrong + throttled, 12);
    // Exactly five are checked even under concurrency, and the hash tally agrees with that number.
    EXPECT_EQ(wrong, 5);
    EXPECT_EQ(PasswordHashLoad().Started, hashes + 5);
}

TEST_F(TRequestSecurityTest, ParallelSignInsOfOneSharedAccountAllSucceed) {
    // Duty staff sharing one account, all signing in at the same moment: they queue, none is refused.
    std::vector<std::future<THttpReply>> replies;
    for (int i = 0; i < 8; ++i)
        replies.push_back(std::async(std::launch::async, [this] { return SignInFrom("teacher", "teacher-pw"); }));
    // A right password never counts toward the block, so all eight succeed.
    for (auto& reply : replies) EXPECT_EQ(reply.get().Bytes, "Default.htm");
}

TEST_F(TRequestSecurityTest, ParallelSignInsAreAllAnsweredWithTwoHashesAtMostAtOnce) {
    // Eight accounts, one per request.
    for (int i = 0; i < 8; ++i) School.AddUser("user" + std::to_string(i), "用户", 0, "password-" + std::to_string(i));
    // The peak is reset so that it measures only this test.
    ResetPasswordHashPeak();
    const long long hashes = PasswordHashLoad().Started;
    std::vector<std::future<THttpReply>> replies;
    for (int i = 0; i < 8; ++i) {
        // Half of them sign in, a quarter miss the password, a quarter the name.
        const std::string user = i % 4 == 3 ? "ghost" + std::to_string(i) : "user" + std::to_string(i);
        const std::string password = i % 4 == 2 ? "wrong" : "password-" + std::to_string(i);
        replies.push_back(std::async(std::launch::async, [this, user, password] { return SignInFrom(user, password); }));
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(replies[static_cast<std::size_t>(i)].get().Bytes,
                  i % 4 == 3 ? "201" : i % 4 == 2 ? "202" : "Default.htm")
            << i;
    const TPasswordHashLoad load = PasswordHashLoad();
    EXPECT_EQ(load.Started, hashes + 8);  // a name that does not exist costs a check as well
    // No more hashes ran at once than the limit, and none is still running once all replies are
    // in.
    EXPECT_LE(load.Peak, kMaxConcurrentPasswordHashes);
    EXPECT_EQ(load.Running, 0);
}

TEST_F(TRequestSecurityTest, NoPasswordReachesTheLog) {
    // Each secret goes through a different path: a wrong sign-in, a right one, a registration, a
    // failed registration, a failed sign-in and a refused cross-site post.
    const std::vector<std::string> secrets = {"teacher-pw", "Wrong-Secret-1", "Fresh-Secret-2", "Broken-Secret-3"};
    EXPECT_EQ(SignInFrom("teacher", "Wrong-Secret-1").Bytes, "202");
    EXPECT_EQ(SignInFrom("teacher", "teacher-pw").Bytes, "Default.htm");
    EXPECT_EQ(Post("/UserRegister", FormBody({{"UserType", "0"}, {"Username", "fresh"}, {"Password", "Fresh-Secret-2"}}))
                  .Bytes,
              "Default.htm");
    // Storage failing under a registration and a sign-in: both are logged, neither with the password.
    School.Execute("alter table User rename to UserGone");
    // With the table renamed, registration answers "209" and sign-in fails with 500.
    EXPECT_EQ(Post("/UserRegister", FormBody({{"UserType", "0"}, {"Username", "broken"}, {"Password", "Broken-Secret-3"}}))
                  .Bytes,
              "209");
    EXPECT_EQ(SignInFrom("teacher", "Broken-Secret-3").Status, 500);
    // The refused cross-site post carries a secret as well.
    EXPECT_EQ(Send("POST", "/UserRegister", "Password=Broken-Secret-3", {}, {{"Origin", "null"}}).Status, 403);

    const std::string log = ReadLogText(State());
    EXPECT_NE(log.find("用户注册: 用户名 \"fresh\""), std::string::npos) << log;
    EXPECT_NE(log.find("用户注册失败"), std::string::npos) << log;
    // The storage error text is logged, even though no password is.
    EXPECT_NE(log.find("no such table: User"), std::string::npos) << log;
    for (const std::string& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace orvanta::test
