// The builder routes over the real server: fragments and JSON reach the client encoded as GB18030,
// submissions are stored through the router's lock, and many clients at once lose or mix up nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>
#include <vector>

#include "base/dates.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

// Six classes in grade 10, category 1 moved onto a wide score scheme, and a signed-in
// administrator whose cookie every test that stores marks or reads the scoring form sends.
class BuilderRoutes : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        // Class numbers run 1 to 6, so Classes[0] is the class numbered 1, which the tests look
        // for by name and by its txtClassScore field.
        for (int no = 1; no <= 6; ++no) Classes.push_back(School.AddClass(10, no, "初一" + std::to_string(no) + "班"));
        // 课堂纪律 scores 0-2000 here, room for the distinct scores of many posters.
        School.Execute("update Category set ScoreSchemeID=" + std::to_string(School.AddScheme("宽", 0, 0, 2000, 1)) +
                       " where CategoryID=1");
        // Runs after the inserts and the scheme update, so whatever it reloads includes the new
        // classes and the changed category.
        School.ReloadLists();
        School.AddUser("admin", "管理员", 2, "pw");
        // A successful sign-in answers the page to open as its body. ASSERT stops SetUp here, and
        // gtest then skips the test body, so no test runs without a cookie.
        const THttpReply signedIn = Post("/AuthorizeUser", "Username=admin&Password=pw");
        ASSERT_EQ(signedIn.Bytes, "Default.htm");
        Admin = SessionCookie(signedIn);
    }
    std::vector<int> Classes;
    std::string Admin;  // the session cookie of a signed-in administrator: only the signed-in score
};

TEST_F(BuilderRoutes, FragmentsAndJsonRepliesReachTheClient) {
    const THttpReply home = Post("/Get_HomePage", "seed=1&CategoryID=1&GradeID=10&CreateDate=2024-01-03");
    EXPECT_EQ(home.Status, 200);
    EXPECT_NE(home.Text().find("id=\"selCategory\""), std::string::npos);
    EXPECT_NE(home.Text().find("初一(1)班"), std::string::npos);

    const THttpReply report = Post("/get_homepage_report", "seed=1&ReportCurCategoryID=1&ReportCurGradeID=10&ReportCurDate=2024-01-03");
    EXPECT_NE(report.Text().find("id=\"selReportGrade\""), std::string::npos);

    // The date is sent unpadded here ("2024-1-3"), yet the form still lists the first class's
    // score field.
    const THttpReply form = Post("/Get_ClassMarkPage", "seed=1&CategoryID=1&Period=0&CreateDate=2024-1-3", Admin);
    EXPECT_NE(form.Text().find("txtClassScore-" + std::to_string(Classes[0])), std::string::npos);

    const THttpReply version = Get("/App_Version");
    // The reply is a three-character code followed by JSON, so the JSON is parsed from the fourth
    // character on.
    ASSERT_EQ(version.Bytes.substr(0, 3), "105");
    EXPECT_EQ(nlohmann::json::parse(version.Bytes.substr(3))["server"]["id"], "Orvanta");

    // Both app routes take the same filters and must list all six classes under the same name.
    for (const std::string route : {"/App_GetHome", "/APP_Mark"}) {
        const THttpReply reply = Post(route, "GradeID=10&CategoryID=1&CreateDate=2024-01-03");
        const auto json = nlohmann::json::parse(reply.Text().substr(3));  // the names are Chinese: GB18030 on the wire
        EXPECT_EQ(json["ClassList"].size(), Classes.size()) << route;
        EXPECT_EQ(json["ClassList"][0]["Name"], "初一1班") << route;
    }
}

TEST_F(BuilderRoutes, SubmissionsAnswerTheirCodesOnBothRoutes) {
    const std::string id = std::to_string(Classes[0]);
    EXPECT_EQ(
        Post("/PostClassMark", "seed=1&selCategory=1&txtCreateDate=2024-01-03&txtClassScore-" + id + "=5", Admin).Bytes,
        "800");
    // The same class and day again: the checks below find one row holding 4, so this post replaced
    // the 5 instead of adding a row.
    EXPECT_EQ(Post("/APP_PostMark", "selCategory=1&txtCreateDate=2024-01-03&txtClassScore-" + id + "=4", Admin).Bytes,
              "8000");
    // Posted without txtCreateDate and with 4.5, this post answers its own code and leaves the
    // stored 4 untouched.
    EXPECT_EQ(Post("/APP_PostMark", "selCategory=1&txtClassScore-" + id + "=4.5", Admin).Bytes, "8050");
    // Category 0 with no score fields answers yet another code.
    EXPECT_EQ(Post("/PostClassMark", "seed=1&selCategory=0", Admin).Bytes, "801");
    EXPECT_EQ(School.QueryText("select Score from Mark where ClassID=" + id), "4");
    EXPECT_EQ(School.QueryInt("select count(*) from Mark"), 1);

    // The weekly table shows what was stored.
    const THttpReply home = Post("/Get_HomePage", "CategoryID=1&GradeID=10&CreateDate=2024-01-03");
    // The stored 4 shows up in a bold cell of the weekly table.
    EXPECT_NE(home.Text().find("<td style=\"font-weight:bold;\">4</td>"), std::string::npos);
}

// Many browsers post at once, each its own day, while others read the weekly table: afterwards every
// class has exactly one mark per day, with the score its poster sent.
TEST_F(BuilderRoutes, ManyClientsAtOnceLoseAndMixUpNothing) {
    // Day index client*8+post runs from 0 to 95 with no repeats, so no two posts share a day.
    // Client 2, post 3 posts day 19 (2024-01-20) with scores 230+i. The highest score is
    // 11*100+7*10+5 = 1175, inside the 0-2000 scheme.
    constexpr int kClients = 12, kPostsEach = 8;
    // Atomic, since all twelve threads may increment it at once. It is checked only after the
    // join.
    std::atomic<int> wrongReplies{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        // Everything is captured by reference except client, which is copied because the loop
        // variable changes while the threads run.
        clients.emplace_back([&, client] {
            for (int post = 0; post < kPostsEach; ++post) {
                const TDate day = TDate(2024, 1, 1).AddDays(client * kPostsEach + post);
                std::string body = "seed=" + std::to_string(post) + "&selCategory=1&txtCreateDate=" + day.Iso();
                for (std::size_t i = 0; i < Classes.size(); ++i)
                    body += "&txtClassScore-" + std::to_string(Classes[i]) + "=" +
                            std::to_string(client * 100 + post * 10 + static_cast<int>(i));
                // A wrong code is counted rather than asserted, and the total is checked once all
                // threads have finished.
                if (Post("/PostClassMark", body, Admin).Bytes != "800") ++wrongReplies;
                if (Post("/Get_HomePage", "CategoryID=1&GradeID=10&CreateDate=" + day.Iso()).Status != 200)
                    ++wrongReplies;
            }
        });
    }
    // All threads must finish before the counter and the database are read.
    for (auto& thread : clients) thread.join();
    EXPECT_EQ(wrongReplies, 0);
    // 12 clients * 8 posts * 6 classes = 576 rows, worked out in long long.
    EXPECT_EQ(School.QueryInt("select count(*) from Mark"), kClients * kPostsEach * static_cast<long long>(Classes.size()));
    // Groups the marks by class and date: any group with more than one row would be a duplicate
    // mark for that day.
    EXPECT_EQ(School.QueryInt("select count(*) from (select ClassID,date(CreateDate) from Mark group by 1,2 having "
                              "count(*)>1)"),
              0);
    for (int client = 0; client < kClients; ++client)
        for (int post = 0; post < kPostsEach; ++post) {
            const TDate day = TDate(2024, 1, 1).AddDays(client * kPostsEach + post);
            for (std::size_t i = 0; i < Classes.size(); ++i)
                ASSERT_EQ(School.QueryInt("select Score from Mark where ClassID=" + std::to_string(Classes[i]) +
                                          " and date(CreateDate)=date(\"" + day.Iso() + "\",\"localtime\")"),
                          client * 100 + post * 10 + static_cast<int>(i));
        }
}

}  // namespace
}  // namespace orvanta::test
