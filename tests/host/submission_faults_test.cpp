// The server program when its disk refuses to grow a file (RLIMIT_FSIZE on the running process, as a
// full disk would): a submission is answered with the storage-error reply and leaves nothing behind,
// the log says which operation failed and why, reads keep showing what is stored, and once the disk
// takes writes again the next submission is stored, without a restart.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/dates.h"
#include "storage/sqlite_db.h"
#include "test_support.h"

extern char** environ;

namespace orvanta {
namespace {

// orvanta-server in a child process that ignores SIGXFSZ, so a write beyond its file size limit fails
// with EFBIG (as one on a full disk fails with ENOSPC) instead of ending the process.
class TServerChild {
public:
    explicit TServerChild(const std::filesystem::path& home) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvanta-server").string();
        std::vector<std::string> args{program, "--home", home.string(), "--port", std::to_string(test::FreeTcpPort()),
                                      "--sample-school"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // An ignored signal stays ignored in the program the child runs.
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous);
        EXPECT_EQ(posix_spawn(&Pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        sigaction(SIGXFSZ, &previous, nullptr);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        Out_ = out[0];
    }
    ~TServerChild() {
        if (Pid_ > 0) {
            kill(Pid_, SIGKILL);
            waitpid(Pid_, nullptr, 0);
        }
        close(Out_);
    }
    // Reads stdout until it holds marker or the time runs out.
    std::string ReadUntil(const std::string& marker, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Output_.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{Out_, POLLIN, 0};
            if (poll(&fd, 1, 200) > 0) {
                char buffer[4096];
                const ssize_t n = read(Out_, buffer, sizeof buffer);
                if (n <= 0) break;
                Output_.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return Output_;
    }
    // The largest size the process may make a file (RLIM_INFINITY: no limit).
    void LimitFileSize(rlim_t bytes) {
        rlimit limit{};
        ASSERT_EQ(prlimit(Pid_, RLIMIT_FSIZE, nullptr, &limit), 0);
        limit.rlim_cur = bytes;
        ASSERT_EQ(prlimit(Pid_, RLIMIT_FSIZE, &limit, nullptr), 0);
    }
    // SIGTERM and the exit status (-1 when it did not end in time).
    int Stop() {
        kill(Pid_, SIGTERM);
        for (int i = 0; i < 1500; ++i) {
            int status = 0;
            if (waitpid(Pid_, &status, WNOHANG) == Pid_) {
                Pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }

private:
    pid_t Pid_ = -1;
    int Out_ = -1;
    std::string Output_;
};

struct TReply {
    std::string Body;
    std::string Cookie;  // "name=value" of a Set-Cookie, empty when none
};

TReply PostForm(Poco::UInt16 port, const std::string& target, const std::string& body, const std::string& cookie = {}) {
    Poco::Net::HTTPClientSession session("127.0.0.1", port);
    session.setTimeout(Poco::Timespan(30, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, target, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/x-www-form-urlencoded");
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    if (!cookie.empty()) request.set("Cookie", cookie);
    session.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::ostringstream reply;
    reply << session.receiveResponse(response).rdbuf();
    const std::string setCookie = response.get("Set-Cookie", "");
    return {reply.str(), setCookie.substr(0, setCookie.find(';'))};
}

// The scores of the demo school's classes 1-4 (初一) in 课间操 (0-100) on the day.
std::string ScoresBody(const std::string& day, int first) {
    std::string body = "selCategory=1&CategoryDetailed=0&selPeriod=0&txtCreateDate=" + day;
    for (int classId = 1; classId <= 4; ++classId)
        body += "&txtClassScore-" + std::to_string(classId) + "=" + std::to_string(first + classId);
    return body;
}

std::string LogText(const std::filesystem::path& home) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Log")) text += test::ReadFile(entry.path());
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
    TServerChild server(dir.Path());
    const std::string output = server.ReadUntil("http://", std::chrono::seconds(60));
    const auto address = output.find("http://");
    ASSERT_NE(address, std::string::npos) << output;
    const auto port = static_cast<Poco::UInt16>(std::stoi(output.substr(output.find(':', address + 7) + 1)));
    const auto account = output.find("  admin  ");
    ASSERT_NE(account, std::string::npos) << output;
    const std::string password = output.substr(account + 9, output.find('\n', account + 9) - account - 9);
    const TReply signedIn = PostForm(port, "/AuthorizeUser", "Username=admin&Password=" + password);
    ASSERT_EQ(signedIn.Body, "Default.htm");
    const std::string admin = signedIn.Cookie;
    const std::string stored = "2024-01-03", failed = "2024-01-04";
    ASSERT_EQ(PostForm(port, "/PostClassMark", ScoresBody(stored, 80), admin).Body, "800");

    // No file may grow beyond 4 KB: every page the database would write (4 KB plus its frame header,
    // into the write-ahead log) fails. The log is emptied first, so its lines still fit; what it held
    // is kept here.
    const std::string before = LogText(dir.Path());
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "Log"))
        std::filesystem::resize_file(entry.path(), 0);
    server.LimitFileSize(4096);
    EXPECT_EQ(PostForm(port, "/PostClassMark", ScoresBody(failed, 90), admin).Body, "");  // "保存失败" in the page
    EXPECT_EQ(PostForm(port, "/APP_PostMark", ScoresBody(failed, 90), admin).Body, "0");
    // Reads still show what is stored: the week of the stored day with its scores, not an empty table.
    const std::string week = PostForm(port, "/Get_HomePage", "CategoryID=1&GradeID=10&CreateDate=" + stored).Body;
    EXPECT_NE(week.find(">81</td>"), std::string::npos) << week;
    EXPECT_NE(week.find(">84</td>"), std::string::npos) << week;
    const std::string during = LogText(dir.Path());
    server.LimitFileSize(RLIM_INFINITY);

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
    EXPECT_NE(PostForm(port, "/Get_HomePage", "CategoryID=1&GradeID=10&CreateDate=" + failed).Body.find(">94</td>"),
              std::string::npos);
    EXPECT_EQ(server.Stop(), 0);
    TSQLite3DB db((dir.Path() / "Database" / "Orvanta.db").string(), 5000, "");
    db.Open();
    EXPECT_EQ(db.QueryText("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(MarksOn(dir.Path(), stored), 4);
    EXPECT_EQ(MarksOn(dir.Path(), failed), 4);
}

}  // namespace
}  // namespace orvanta
