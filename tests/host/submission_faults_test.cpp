// The server program when its disk refuses to grow a file (RLIMIT_FSIZE on the running process, as a
// full disk would): a submission is answered with the storage-error reply and leaves nothing behind,
// the log says which operation failed and why, reads keep showing what is stored, and once the disk
// takes writes again the next submission is stored, without a restart.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/dates.h"
#include "disk_faults.h"
#include "server_process.h"
#include "storage/sqlite_db.h"
#include "test_support.h"

namespace orvanta {
namespace {

using test::PostForm;

// The scores of the demo school's classes 1-4 (初一) in 课间操 (0-100) on the day.
std::string ScoresBody(const std::string& day, int first) {
    std::string body = "selCategory=1&CategoryDetailed=0&selPeriod=0&txtCreateDate=" + day;
    for (int classId = 1; classId <= 4; ++classId)
        body += "&txtClassScore-" + std::to_string(classId) + "=" + std::to_string(first + classId);
    return body;
}

std::string LogText(const std::filesystem::path& home) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Log"))
        text += test::ReadFile(entry.path());
    return text;
}

long long MarksOn(const std::filesystem::path& home, const std::string& day) {
    TSQLite3DB db((home / "Database" / "Orvanta.db").string(), 5000, "");
    db.Open();
    return db.QueryInt64("select count(*) from Mark where CategoryID=1 and date(CreateDate)=" +
                         SqlDay(*TDate::Parse(day)) + ";");
}

TEST(SubmissionFaults, AFullDiskIsAStorageErrorThatPassesWithTheFault) {
    test::TTempDir dir;
    test::TServerProcess server(
        {"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort()), "--sample-school"});
    const std::string output = server.ReadUntil("http://", std::chrono::seconds(60));
    ASSERT_NE(output.find("http://"), std::string::npos) << output;
    const auto port = static_cast<Poco::UInt16>(test::PortFromAddress(output));
    const std::string admin = test::SignInAsAdmin(output, port);
    ASSERT_FALSE(admin.empty()) << output;
    const std::string stored = "2024-01-03", failed = "2024-01-04";
    ASSERT_EQ(PostForm(port, "/PostClassMark", ScoresBody(stored, 80), admin).Body, "800");

    // No file may grow beyond 4 KB: every page the database would write (4 KB plus its frame header,
    // into the write-ahead log) fails. The log is emptied first, so its lines still fit; what it held
    // is kept here.
    const std::string before = LogText(dir.Path());
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "Log"))
        std::filesystem::resize_file(entry.path(), 0);
    ASSERT_TRUE(test::LimitFileSizeOf(server.Pid(), 4096));
    EXPECT_EQ(PostForm(port, "/PostClassMark", ScoresBody(failed, 90), admin).Body,
              "");  // "保存失败" in the page
    EXPECT_EQ(PostForm(port, "/APP_PostMark", ScoresBody(failed, 90), admin).Body, "0");
    // Reads still show what is stored: the week of the stored day with its scores, not an empty table.
    const std::string week =
        PostForm(port, "/Get_HomePage", "CategoryID=1&GradeID=10&CreateDate=" + stored).Body;
    EXPECT_NE(week.find(">81</td>"), std::string::npos) << week;
    EXPECT_NE(week.find(">84</td>"), std::string::npos) << week;
    const std::string during = LogText(dir.Path());
    ASSERT_TRUE(test::LimitFileSizeOf(server.Pid(), std::nullopt));

    EXPECT_EQ(MarksOn(dir.Path(), failed), 0) << "nothing of a failed submission";
    for (const char* operation : {"评分保存失败（用户 ", "APP 评分保存失败（用户 "}) {
        SCOPED_TRACE(operation);
        const auto at = during.find(operation);
        ASSERT_NE(at, std::string::npos) << during;
        const std::string line = during.substr(at, during.find('\n', at) - at);
        EXPECT_NE(line.find("项目 1，日期 " + failed + "，班级 4 个）："), std::string::npos) << line;
        EXPECT_TRUE(line.find("disk I/O error") != std::string::npos ||
                    line.find("database or disk is full") != std::string::npos)
            << line;
    }
    EXPECT_NE(during.find("答复 (空)"), std::string::npos) << during;
    EXPECT_EQ(before.find("评分保存失败"), std::string::npos) << before;

    // The disk takes writes again: the same submission is stored, by the same running server.
    EXPECT_EQ(PostForm(port, "/PostClassMark", ScoresBody(failed, 90), admin).Body, "800");
    EXPECT_EQ(MarksOn(dir.Path(), failed), 4);
    EXPECT_NE(
        PostForm(port, "/Get_HomePage", "CategoryID=1&GradeID=10&CreateDate=" + failed).Body.find(">94</td>"),
        std::string::npos);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(std::chrono::seconds(30)), 0);
    TSQLite3DB db((dir.Path() / "Database" / "Orvanta.db").string(), 5000, "");
    db.Open();
    EXPECT_EQ(db.QueryText("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(MarksOn(dir.Path(), stored), 4);
    EXPECT_EQ(MarksOn(dir.Path(), failed), 4);
}

}  // namespace
}  // namespace orvanta
