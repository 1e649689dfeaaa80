// The route table over the real server: fixed replies, pages, redirects, the not-found page,
// static files and their safety, reply headers and encoding.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/dates.h"
#include "base/encoding.h"
#include "base/text_helpers.h"
#include "storage/domain.h"
#include "web/client_script.h"
#include "web/router.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

// Fills only the first title placeholder with the school prefix. If the page lacks the
// placeholder, find yields npos and replace throws std::out_of_range.
std::string Titled(const std::string& page, const std::string& title) {
    std::string result = page;
    auto at = result.find("#标题#");
    result.replace(at, std::string("#标题#").size(), "实验中学 - " + title);
    return result;
}

// Built with the server's own wrapper, so whole bodies can be compared without copying the page
// markup.
std::string NotFoundPage(const std::string& path) {
    return TWebService::WrapHtmlPage(kNotFoundTitle, NotFoundBody(path));
}

using TRouterTest = TWebServerTest;

TEST_F(TRouterTest, FixedRepliesWhateverTheLetterCase) {
    struct TCase {
        std::string Target, Reply;
    } cases[] = {
        {"/App_Register", "211"},   {"/app_register", "211"},  {"/App_UpdateUser", "210"},
        {"/App_GetUser", "210"},    {"/APP_LOGOUT", "210"},    {"/App_GetReport", "807"}, {"/app_getreport", "807"},
        {"/APP_SubMark", "808"},    {"/App_SubMark", "808"},   {"/APP_PostMark", "4050"},
    };
    for (const auto& c : cases) {
        // Both methods and the odd letter cases must reach the same fixed reply.
        for (const std::string method : {"GET", "POST"}) {
            THttpReply reply = Fetch(Server().Port(), method, c.Target);
            EXPECT_EQ(reply.Status, 200) << method << " " << c.Target;
            EXPECT_EQ(reply.Bytes, c.Reply) << method << " " << c.Target;
            EXPECT_EQ(reply.Header("content-type"), "text/html;charset=GB2312") << c.Target;
            EXPECT_EQ(reply.Header("server"), "Brenwick Orvanta Server") << c.Target;
        }
    }
}

TEST_F(TRouterTest, HomeRedirectsToAboutWhileThereAreNoClasses) {
    // Query strings and the absolute form with a host still count as the home page.
    for (const std::string target : {"/", "/Default.htm", "/default.htm?x=1", "/HOME.HTML", "/home.htm",
                                     "/Default.html", "http://127.0.0.1/"}) {
        THttpReply reply = Get(target);
        EXPECT_EQ(reply.Status, 302) << target;
        EXPECT_EQ(reply.Header("location"), "About.htm") << target;
    }
}

TEST_F(TRouterTest, HomeAnswersAStorageErrorWithServerErrorNotWithTheAboutPage) {
    // Dropping the table makes the home page's class lookup fail inside storage.
    State().MainDb->Connection().Execute("drop table Class");
    for (const std::string target : {"/", "/Default.htm", "/home.html"}) {
        THttpReply reply = Get(target);
        EXPECT_EQ(reply.Status, 500) << target;
        EXPECT_EQ(reply.Header("location"), "") << target;
        EXPECT_EQ(reply.Bytes, "500 Internal Server Error") << target;
    }
    std::string log;
    // The storage error text must reach the log even though the reply shows only the bare 500
    // text.
    for (const auto& entry : std::filesystem::directory_iterator(State().AppFolder / "Log")) log += ReadFile(entry.path());
    EXPECT_NE(log.find("no such table: Class"), std::string::npos);
}

TEST_F(TRouterTest, HomePageWithClassesAndTheOtherPagesAreTitledAndFilled) {
    // With one class in the school, the home page is served instead of redirected.
    School.AddClass(1, 1, "一班");
    // Today's date is computed at test time, as the server fills it into the user info.
    std::string today = TDate::Today().Chinese() + " " + DayName(TDate::Today());
    std::string guestBar = *State().WebService->NavSignedOut();
    std::string guestInfo = "<img src=\"offline.gif\" align=\"absmiddle\" Border=\"0\"> " + today;
    // Replaces the placeholders for the navigation bar and the user info with the signed-out
    // values. The login page in the table is compared without this step.
    auto filled = [&](std::string page) {
        page = ReplaceAll(page, "#顶部导航#", guestBar);
        return ReplaceAll(page, "#用户信息#", guestInfo);
    };
    struct TCase {
        std::string Target, Expected;
    } cases[] = {
        {"/", filled(Titled(kTestHomePage, "首页"))},
        {"http://127.0.0.1", filled(Titled(kTestHomePage, "首页"))},  // an empty path
        {"/Default.htm?x=1", filled(Titled(kTestHomePage, "首页"))},
        {"/about.htm", filled(Titled(kTestAboutPage, "朗木软件"))},
        {"/Login.htm", Titled(kTestLoginPage, "用户登录")},
    };
    for (const auto& c : cases) {
        THttpReply reply = Get(c.Target);
        EXPECT_EQ(reply.Status, 200) << c.Target;
        EXPECT_EQ(reply.Header("content-type"), "text/html;charset=GB2312");
        EXPECT_EQ(reply.Header("server"), "Brenwick Orvanta Server");
        EXPECT_EQ(reply.Text(), c.Expected) << c.Target;
        // GB18030 keeps characters that GBK lacks (・ 〜).
        EXPECT_EQ(reply.Bytes, Utf8ToGbk(c.Expected)) << c.Target;
    }
    // The scoring page is for signed-in users: a guest is sent to sign in (see accounts_test).
    EXPECT_EQ(Get("/ClassMark.htm").Header("location"), "Login.htm");
}

TEST_F(TRouterTest, RegisterPageOnlyWhenRegistrationIsAllowed) {
    THttpReply refused = Get("/register.htm");
    EXPECT_EQ(refused.Status, 302);
    EXPECT_EQ(refused.Header("location"), "Default.htm");

    // The navigation bars are rebuilt after the flag changes. The check on NavSignedOut below
    // shows the register link then appears in them.
    State().AllowRegister = true;
    State().WebService->BuildNavBars();
    THttpReply allowed = Get("/Register.htm");
    EXPECT_EQ(allowed.Status, 200);
    EXPECT_EQ(allowed.Text(), Titled(kTestRegisterPage, "用户注册"));
    EXPECT_NE(State().WebService->NavSignedOut()->find("Register.htm"), std::string::npos);
}

TEST_F(TRouterTest, SubmissionsWithoutParameters) {
    // The same web and app answers are checked here without any user in the fixture; rights_test
    // repeats them with a signed-in user.
    THttpReply web = Post("/PostClassMark", "");
    EXPECT_EQ(web.Status, 302);
    EXPECT_EQ(web.Header("location"), "classmark.htm");
    EXPECT_EQ(Post("/APP_PostMark", "").Bytes, "4050");
    // The lock of the main database is free again afterwards.
    std::thread other([&] {
        TConnectionLockGuard lock(State().MainDb->Connection());
    });
    other.join();
}

// Percent escapes are decoded before the path is quoted, and the quoted path is HTML-escaped, so
// the script example shows no raw <script> tag.
TEST_F(TRouterTest, NotFoundPageQuotesThePathEscaped) {
    struct TCase {
        std::string Target, Path;
    } cases[] = {
        {"/nosuchfile.png", "/nosuchfile.png"},
        {"/%3Cscript%3Ealert(1)%3C/script%3E", "/<script>alert(1)</script>"},
        {"/UserData", "/UserData"},
        {"/Template/Default/", "/Template/Default/"},
        {"/Template", "/Template"},
    };
    for (const auto& c : cases) {
        THttpReply reply = Get(c.Target);
        // Missing paths answer with status 200 and the not-found page rather than a 404 status.
        EXPECT_EQ(reply.Status, 200) << c.Target;
        EXPECT_EQ(reply.Text(), NotFoundPage(c.Path)) << c.Target;
        EXPECT_EQ(reply.Text().find("<script>"), std::string::npos);
    }
    // A POST with a body to a path with no route also gets the not-found page.
    EXPECT_EQ(Post("/UserData", "seed=1&Name=x").Text(), NotFoundPage("/UserData"));
}

TEST_F(TRouterTest, StaticFilesPreferTheTemplateFolderAndMatchWithoutCase) {
    auto web = State().AppFolder / "Web";
    WriteFile(web / "Pic.gif", "from web");
    WriteFile(web / "Template" / "Default" / "Pic.gif", "from template");
    // The request's letter case differs from the file's, and the template folder's copy wins while
    // it exists.
    THttpReply first = Get("/PIC.GIF");
    EXPECT_EQ(first.Status, 200);
    EXPECT_EQ(first.Bytes, "from template");
    EXPECT_EQ(first.Header("content-type"), "image/gif");
    EXPECT_EQ(first.Header("content-disposition"), "inline");
    // Once the template copy is removed, the same name falls back to the Web folder.
    std::filesystem::remove(web / "Template" / "Default" / "Pic.gif");
    EXPECT_EQ(Get("/pic.gif").Bytes, "from web");

    std::filesystem::create_directories(web / "Attachment" / "Class" / "3");
    WriteFile(web / "Attachment" / "Class" / "3" / "照片.JPG", "jpeg");
    // The path is percent-encoded UTF-8, and its lowercase .jpg matches the file's uppercase .JPG.
    THttpReply nested = Get("/Attachment/Class/3/%E7%85%A7%E7%89%87.jpg");
    EXPECT_EQ(nested.Bytes, "jpeg");
    EXPECT_EQ(nested.Header("content-type"), "image/jpeg");

    // The client script is served from the template folder while the service runs.
    THttpReply script = Get("/Template/Default/inc");
    EXPECT_EQ(script.Status, 200);
    EXPECT_EQ(script.Bytes, ReadFile(ClientScriptFile(State().AppFolder)));
    EXPECT_FALSE(script.Bytes.empty());
}

// The phone client's folder is its address: /m/ opens its index.html, /m goes there; the folder's
// files go out with the types a browser wants for a page, its scripts, its manifest and its icons.
TEST_F(TRouterTest, ThePhoneClientFolderServesItsIndexAndTypedFiles) {
    auto folder = State().AppFolder / "Web" / "m";
    WriteFile(folder / "index.html", "<!doctype html><title>phone</title>");
    WriteFile(folder / "app.js", "export {};");
    WriteFile(folder / "app.css", "body{}");
    WriteFile(folder / "manifest.webmanifest", "{}");
    WriteFile(folder / "icon-192.png", "png");
    struct TCase {
        std::string Target, Bytes, Type;
    } cases[] = {
        {"/m/", "<!doctype html><title>phone</title>", "text/html"},
        {"/M/", "<!doctype html><title>phone</title>", "text/html"},
        {"/m/index.html", "<!doctype html><title>phone</title>", "text/html"},
        {"/m/app.js", "export {};", "application/javascript"},
        {"/m/app.css", "body{}", "text/css"},
        {"/m/manifest.webmanifest", "{}", "application/manifest+json"},
        {"/m/icon-192.png", "png", "image/png"},
    };
    for (const auto& c : cases) {
        THttpReply reply = Get(c.Target);
        EXPECT_EQ(reply.Status, 200) << c.Target;
        EXPECT_EQ(reply.Bytes, c.Bytes) << c.Target;
        EXPECT_EQ(reply.Header("content-type"), c.Type) << c.Target;
        // Every file from this folder carries nosniff, so browsers keep to the stated type.
        EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff") << c.Target;
    }
    // Without the trailing slash the reply is a redirect to /m/, not the index itself.
    for (const std::string target : {"/m", "/M"}) {
        THttpReply reply = Get(target);
        EXPECT_EQ(reply.Status, 302) << target;
        EXPECT_EQ(reply.Header("location"), "/m/") << target;
    }
    // Only this folder has a default document; without its index.html it is not found either.
    WriteFile(State().AppFolder / "Web" / "Public" / "index.html", "public");
    // An index.html in another folder is not served for that folder's path.
    EXPECT_EQ(Get("/Public/").Text(), NotFoundPage("/Public/"));
    std::filesystem::remove(folder / "index.html");
    EXPECT_EQ(Get("/m/").Text(), NotFoundPage("/m/"));
}

TEST_F(TRouterTest, NothingOutsideTheWebFolderIsServed) {
    WriteFile(State().AppFolder / "Config.ini", "[Global]\nSECRET=1\n");
    auto web = State().AppFolder / "Web";
    // Both links sit inside the Web folder but point outside it, to the config file and to the
    // application folder.
    std::filesystem::create_symlink(State().AppFolder / "Config.ini", web / "link.ini");
    std::filesystem::create_directory_symlink(State().AppFolder, web / "up");
    std::string absolute = (State().AppFolder / "Config.ini").string();
    // The targets cover dot-dot segments, percent-encoded and backslash forms, absolute paths,
    // both links, a drive prefix and %u escapes.
    for (const std::string& target : std::vector<std::string>{"/../Config.ini", "/%2e%2e/Config.ini", "/%2E%2E%5CConfig.ini", "/Template/../../Config.ini",
          "/Template/Default/%2e%2e/%2e%2e/%2e%2e/Config.ini", "/..%5c..%5cConfig.ini", "//" + absolute.substr(1),
          "/" + absolute, "/link.ini", "/up/Config.ini", "/c:/Config.ini", "/%u002e%u002e/Config.ini"}) {
        THttpReply reply = Get(target);
        // Each attempt must answer with the not-found page, which contains "HTTP 404", and none of
        // the file's text.
        EXPECT_EQ(reply.Status, 200) << target;
        EXPECT_EQ(reply.Text().find("SECRET"), std::string::npos) << target;
        EXPECT_NE(reply.Text().find("HTTP 404"), std::string::npos) << target;
    }
}

TEST_F(TRouterTest, ClassMarkFragmentRouteIsReached) {
    // The builder's content is its own; the route answers with a raw reply in GB2312.
    THttpReply reply = Post("/Get_ClassMarkPage", "seed=1&CreateDate=bad&Period=x&CategoryID=");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Header("content-type"), "text/html;charset=GB2312");
}

}  // namespace
}  // namespace orvanta::test
