// What the real server answers when the main database fails it: reads say they failed instead of
// showing a school without marks, a submission that cannot be stored (or runs past its time limit)
// gets the storage-error reply with nothing of it stored, the log names the operation and the
// engine's error, and once the fault is gone the same requests work again. (Writes failing on a full
// disk are tested on the server program, tests/host/submission_faults_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "scoring_fragment_parts.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

constexpr int kGrade7 = 10;
constexpr const char* kDay = "2024-01-03";
constexpr const char* kReadFailure = "<font color='red'>读取数据出错，请稍后重试。</font>";

class StorageFailureRepliesTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        C1 = School.AddClass(kGrade7, 1, "一班");
        C2 = School.AddClass(kGrade7, 2, "二班");
        School.Execute("update Category set ScoreSchemeID=1 where CategoryID=1");  // 0-100
        School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20");
        School.ReloadLists();
        School.AddMark(1, kGrade7, C1, 0, 87, kDay);
        School.AddUser("admin", "管理员", 2, "pw");
        const THttpReply signedIn = Post("/AuthorizeUser", "Username=admin&Password=pw");
        ASSERT_EQ(signedIn.Bytes, "Default.htm");
        Admin = SessionCookie(signedIn);
    }

    std::string WeeklyTable() { return Post("/Get_HomePage", "CategoryID=1&GradeID=10&CreateDate=" + std::string(kDay)).Text(); }
    std::string Report() {
        return Post("/Get_HomePage_Report",
                    "ReportCurCategoryID=1&ReportCurGradeID=10&ReportCurDate=" + std::string(kDay) + "&ReportCategory=1")
            .Text();
    }
    std::string Form() {
        return Post("/Get_ClassMarkPage", "CategoryID=1&Period=0&CreateDate=" + std::string(kDay), Admin).Text();
    }
    // Both classes on the day: C1 from 87 to 90, C2 new with 91.
    std::string Submit(bool app) {
        return Post(app ? "/APP_PostMark" : "/PostClassMark",
                    "selCategory=1&selPeriod=0&txtCreateDate=" + std::string(kDay) + "&txtClassScore-" +
                        std::to_string(C1) + "=90&txtClassScore-" + std::to_string(C2) + "=91",
                    Admin)
            .Bytes;
    }
    std::string Scores() {
        return School.QueryText("select group_concat(ClassID||':'||Score,' ') from (select * from Mark order by ClassID)");
    }

    int C1 = 0, C2 = 0;
    std::string Admin;
};

TEST_F(StorageFailureRepliesTest, AnUnreadableTableIsReportedNotShownAsAnEmptySchool) {
    ASSERT_NE(WeeklyTable().find(">87</td>"), std::string::npos);
    ASSERT_NE(Report().find(">87</td>"), std::string::npos);
    ASSERT_NE(Form().find("value=\"87\""), std::string::npos);

    School.Execute("alter table Mark rename to MarkElsewhere");
    EXPECT_EQ(WeeklyTable(), kReadFailure);
    EXPECT_EQ(Report(), kReadFailure);
    EXPECT_EQ(Form(), "806");  // the script's "加载评分页面出错。"
    EXPECT_EQ(Submit(false), "");
    EXPECT_EQ(Submit(true), "0");
    const std::string log = ReadLogText(State());
    for (const std::string operation : {"周评分表读取失败：", "周报表读取失败：", "评分页面读取失败：",
                                        "评分保存失败（用户 ", "APP 评分保存失败（用户 "}) {
        SCOPED_TRACE(operation);
        const auto at = log.find(operation);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find("no such table: Mark"), std::string::npos) << line;
    }
    EXPECT_NE(log.find("项目 1，日期 2024-01-03，班级 2 个）："), std::string::npos) << "what was not saved";
    EXPECT_EQ(Count(log, "，答复 (空)"), 2u) << log;

    School.Execute("alter table MarkElsewhere rename to Mark");
    EXPECT_EQ(Scores(), std::to_string(C1) + ":87.0") << "nothing of the failed submissions";
    EXPECT_NE(WeeklyTable().find(">87</td>"), std::string::npos);
    EXPECT_NE(Report().find(">87</td>"), std::string::npos);
    EXPECT_EQ(Submit(false), "800");
    EXPECT_EQ(Scores(), std::to_string(C1) + ":90.0 " + std::to_string(C2) + ":91.0");
}

// The time limit is the behaviour here: with none left the submission is rolled back before its first
// write, whatever the machine's speed.
TEST_F(StorageFailureRepliesTest, ASubmissionPastItsTimeLimitIsRolledBackAndAnsweredAsAStorageError) {
    State().SubmissionLockLimit = std::chrono::milliseconds(0);
    EXPECT_EQ(Submit(false), "");
    EXPECT_EQ(Submit(true), "0");
    EXPECT_EQ(Scores(), std::to_string(C1) + ":87.0");
    EXPECT_FALSE(State().MainDb->Connection().InTransaction());
    const std::string log = ReadLogText(State());
    EXPECT_EQ(Count(log, "评分提交超过时限，已回滚（0/2 个班级已处理）"), 2u) << log;

    State().SubmissionLockLimit = std::chrono::seconds(2);
    EXPECT_EQ(Submit(false), "800");
    EXPECT_EQ(Scores(), std::to_string(C1) + ":90.0 " + std::to_string(C2) + ":91.0");
}

}  // namespace
}  // namespace orvanta::test
