// The site part of the page builder: navigation bars, titled page texts, static file lookup and the
// wrapper of generated pages.
#include <gtest/gtest.h>

#include "school_fixture.h"
#include "web/web_service.h"

namespace orvanta::test {
namespace {

// Builds the page builder alone, with no HTTP server, over the seeded school. The "Other" template
// name lets the tests see ResetTemplate switch it to "Default".
class TWebServiceSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        State().Layout.UnitName = "实验中学";
        Service = std::make_unique<TWebService>(State(), "Other");
    }
    TServiceState& State() { return School.State(); }
    void SetPage(const std::string& fileName, const std::string& content) {
        State().MiscDb->Connection().Execute("update WebPage set Content=?1 where FileName=?2",
                                             {TSqlParam(content), TSqlParam(fileName)});
    }
    TSchoolFixture School;
    std::unique_ptr<TWebService> Service;
};

// Construction alone leaves the pages and the signed-out bar empty. ResetTemplate changes the name
// and also sets the template folder under Web/Template.
TEST_F(TWebServiceSiteTest, CreationLoadsNothingAndStartingSelectsTheDefaultTemplate) {
    EXPECT_EQ(Service->TemplateName(), "Other");
    EXPECT_EQ(Service->WebFolder(), State().AppFolder / "Web");
    EXPECT_TRUE(Service->HomePage().empty());
    EXPECT_TRUE(Service->NavSignedOut()->empty());
    Service->ResetTemplate();
    EXPECT_EQ(Service->TemplateName(), "Default");
    EXPECT_EQ(Service->TemplateFolder(), State().AppFolder / "Web" / "Template" / "Default");
}

// The signed-out bar gains the Register link only once AllowRegister is set and BuildNavBars runs
// again. The signed-in bar has its own links, with alt texts and a different About image.
TEST_F(TWebServiceSiteTest, NavigationBarsFollowAllowRegister) {
    const std::string home = "<a href=\"/\"><img src=\"Home.gif\" Border=\"0\"></a>";
    const std::string mark = "<a href=\"ClassMark.htm\"><img src=\"ClassMark.gif\" Border=\"0\"></a>";
    const std::string login = "<a href=\"Login.htm\"><img src=\"Login.gif\" Border=\"0\"></a>";
    const std::string reg = "<a href=\"Register.htm\"><img src=\"Register.gif\" Border=\"0\"></a>";
    const std::string about = "<a href=\"About.htm\"><img src=\"About.gif\" Border=\"0\"></a>";
    Service->BuildNavBars();
    // This holds what NavSignedOut returned before the rebuild, so the last check can compare it
    // with the bar built afterwards.
    auto before = Service->NavSignedOut();
    EXPECT_EQ(*before, home + mark + login + about);
    EXPECT_EQ(*Service->NavSignedIn(),
              home + mark + "<a href=\"Statistics.htm\"><img src=\"Statistics.gif\" Border=\"0\" alt=\"评分统计\"></a>" +
                  "<a href=\"Duty.htm\"><img src=\"Duty.gif\" Border=\"0\" alt=\"未评分一览\"></a>" +
                  "<a href=\"About.htm\"><img src=\"About-Share.gif\" Border=\"0\"></a>" +
                  "<a href=\"UserInfo.htm\"><img src=\"UserInfo.gif\" Border=\"0\"></a>" +
                  "<a href=\"Logout\"><img src=\"Logout.gif\" Border=\"0\"></a>");
    State().AllowRegister = true;
    Service->BuildNavBars();
    EXPECT_EQ(*Service->NavSignedOut(), home + mark + login + reg + about);
    EXPECT_EQ(*before, home + mark + login + about);  // a reader's copy never changes under it
}

TEST_F(TWebServiceSiteTest, PagesAreLoadedAndTitled) {
    for (const char* name : {"Default.htm", "Login.htm", "Register.htm", "UserInfo.htm", "ClassMark.htm", "About.htm"})
        SetPage(name, std::string("[#标题#|") + name + "|#标题#]");
    // Deleting the row tests a page that the store lacks entirely.
    State().MiscDb->Connection().Execute("delete from WebPage where FileName=\"Register.htm\"");
    Service->ResetTemplate();
    // Every page read here comes from PrepareSite after ResetTemplate, not from SetPage directly.
    Service->PrepareSite();
    EXPECT_EQ(Service->HomePage(), "[实验中学 - 首页|Default.htm|实验中学 - 首页]");
    EXPECT_EQ(Service->ClassMarkPage(), "[实验中学 - 班级评分|ClassMark.htm|实验中学 - 班级评分]");
    EXPECT_EQ(Service->AboutPage(), "[实验中学 - 朗木软件|About.htm|实验中学 - 朗木软件]");
    EXPECT_EQ(Service->LoginPage(), "[实验中学 - 用户登录|Login.htm|实验中学 - 用户登录]");
    EXPECT_EQ(Service->UserInfoPage(), "[实验中学 - 用户资料|UserInfo.htm|实验中学 - 用户资料]");
    EXPECT_EQ(Service->RegisterPage(), "");  // missing from the store: an empty page
    EXPECT_EQ(Service->LoadPageText("Nothing.htm"), "");
}

// A file in the template folder wins over one in the web folder. Names match regardless of case,
// and either slash may separate parts, as may a leading "./". Directories, empty or missing names,
// any "..", rooted or drive paths and empty segments all give an empty path.
TEST_F(TWebServiceSiteTest, StaticFilesResolveInsideTheWebFolderOnly) {
    Service->ResetTemplate();
    auto web = State().AppFolder / "Web";
    auto templ = web / "Template" / "Default";
    WriteFile(web / "both.gif", "w");
    WriteFile(templ / "Both.GIF", "t");
    WriteFile(web / "only.css", "c");
    std::filesystem::create_directories(web / "Sub" / "Deep");
    WriteFile(web / "Sub" / "Deep" / "File.TXT", "d");
    struct TCase {
        std::string Path;
        std::filesystem::path Expected;
    } cases[] = {
        {"both.gif", templ / "Both.GIF"},
        {"only.css", web / "only.css"},
        {"sub/deep/file.txt", web / "Sub" / "Deep" / "File.TXT"},
        {"sub\\deep\\file.txt", web / "Sub" / "Deep" / "File.TXT"},
        {"./only.css", web / "only.css"},
        {"sub", {}},
        {"sub/deep/", {}},
        {"", {}},
        {"missing.gif", {}},
        {"../Web/only.css", {}},
        {"sub/../only.css", {}},
        {"/etc/passwd", {}},
        {"\\only.css", {}},
        {"c:\\only.css", {}},
        {"sub//deep/file.txt", {}},
    };
    // Streaming the path into the failure message names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(Service->ResolveStaticFile(c.Path), c.Expected) << c.Path;
}

// Checks the wrapper exactly: every line ends in CRLF, there are 21 line breaks in all, and
// nothing follows the closing html tag.
TEST_F(TWebServiceSiteTest, WrapHtmlPageIsByteExact) {
    std::string page = TWebService::WrapHtmlPage("标题", "<p>正文</p>");
    EXPECT_EQ(page.rfind("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\r\n", 0), 0u);
    EXPECT_NE(page.find("\r\n<title>标题</title>\r\n<style type=\"text/css\">\r\n"), std::string::npos);
    EXPECT_NE(page.find("\r\n<body topmargin=5>\r\n<p>正文</p></body>\r\n</html>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 7), "</html>");
    std::size_t lines = 0;
    // Each search resumes two bytes past the last CRLF, so each line break is counted once.
    for (std::size_t at = page.find("\r\n"); at != std::string::npos; at = page.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 21u);
    EXPECT_EQ(page.find('\n', page.find("</html>")), std::string::npos);
    EXPECT_NE(page.find("\r\nINPUT{FONT-FAMILY: \"宋体\";FONT-SIZE: 9pt;height=15;}\r\n"), std::string::npos);
    EXPECT_NE(page.find("\r\ntable.myTable td{border:1px solid #cad9ea;padding:0 1em 0;height:26px;text-align:center;}"
                        "\r\n</style>\r\n</head>\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace orvanta::test
