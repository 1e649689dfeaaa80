// The headless program as an operator runs it: it serves, refuses a second instance and stops cleanly.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "base/dates.h"
#include "storage/sqlite_db.h"

#include "test_support.h"

extern char** environ;

namespace orvanta {
namespace {

std::filesystem::path ServerBinary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvanta-server";
}

// A child process with its stdout and stderr read through pipes.
class TServerProcess {
public:
    explicit TServerProcess(const std::vector<std::string>& args) {
        int out[2], err[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> all{ServerBinary().string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&Pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        Out_ = out[0];
        Err_ = err[0];
    }
    ~TServerProcess() {
        if (Pid_ > 0 && !Exited_) {
            kill(Pid_, SIGKILL);
            waitpid(Pid_, nullptr, 0);
        }
        close(Out_);
        close(Err_);
    }
    // Reads stdout until a line contains marker or the time runs out.
    std::string ReadUntil(const std::string& marker, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Output.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{Out_, POLLIN, 0};
            if (poll(&fd, 1, 200) > 0) {
                char buffer[4096];
                const ssize_t n = read(Out_, buffer, sizeof buffer);
                if (n <= 0) break;
                Output.append(buffer, n);
            }
        }
        return Output;
    }
    std::string ReadStderr() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(Err_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        return text;
    }
    // Waits for the exit status (or -1 after the limit).
    int Wait(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(Pid_, &status, WNOHANG) == Pid_) {
                Exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }
    void Signal(int signal) { kill(Pid_, signal); }
    std::string Output;

private:
    pid_t Pid_ = -1;
    int Out_ = -1, Err_ = -1;
    bool Exited_ = false;
};

int PortFromAddress(const std::string& output) {
    const auto start = output.find("http://");
    const auto colon = output.find(':', start + 7);
    return std::stoi(output.substr(colon + 1));
}

struct TFormReply {
    std::string Body;
    std::string Cookie;  // "name=value" of a Set-Cookie, empty when none
};

TFormReply PostForm(Poco::UInt16 port, const std::string& target, const std::string& body) {
    Poco::Net::HTTPClientSession session("127.0.0.1", port);
    session.setTimeout(Poco::Timespan(10, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, target, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/x-www-form-urlencoded");
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    session.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::ostringstream reply;
    reply << session.receiveResponse(response).rdbuf();
    const std::string cookie = response.get("Set-Cookie", "");
    return {reply.str(), cookie.substr(0, cookie.find(';'))};
}

// The session cookie ("name=value") of the demo school's administrator, whose password the server
// printed once at start-up ("  <role>  admin  <password>").
std::string SignInAsAdmin(const std::string& output, Poco::UInt16 port) {
    const auto line = output.find("  admin  ");
    if (line == std::string::npos) return {};
    const auto start = line + 9;
    const std::string password = output.substr(start, output.find('\n', start) - start);
    const TFormReply reply = PostForm(port, "/AuthorizeUser", "Username=admin&Password=" + password);
    return reply.Body == "Default.htm" ? reply.Cookie : std::string();
}

TEST(ServerProgram, ServesTheDemoSchoolAndStopsCleanlyOnSigterm) {
    test::TTempDir dir;
    const int chosen = test::FreeTcpPort();
    TServerProcess running({"--home", dir.Path().string(), "--port", std::to_string(chosen), "--sample-school"});
    const std::string output = running.ReadUntil("http://", std::chrono::seconds(60));
    ASSERT_NE(output.find("http://"), std::string::npos) << output;
    EXPECT_NE(output.find("admin"), std::string::npos);  // the demo accounts are printed once
    const int port = PortFromAddress(output);
    EXPECT_EQ(port, chosen);

    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/", Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    std::ostringstream text;
    text << body.rdbuf();
    EXPECT_EQ(response.getStatus(), Poco::Net::HTTPResponse::HTTP_OK);  // classes exist: the home page
    EXPECT_EQ(response.getContentType(), "text/html;charset=GB2312");
    EXPECT_NE(text.str().find("divContent"), std::string::npos);

    // A second process on the same folder ends at once.
    TServerProcess second({"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort())});
    EXPECT_EQ(second.Wait(std::chrono::seconds(10)), 1);
    EXPECT_NE(second.ReadStderr().find(dir.Path().string()), std::string::npos);

    running.Signal(SIGTERM);
    EXPECT_EQ(running.Wait(std::chrono::seconds(30)), 0);
    const std::string config = test::ReadFile(dir / "Config.ini");
    EXPECT_NE(config.find("Port=" + std::to_string(chosen) + "\n"), std::string::npos);
}

// Every "800" the server answered is in the file after the process is killed mid-way through other
// submissions, and the file is whole.
TEST(ServerProgram, AcknowledgedMarksSurviveAKilledProcess) {
    test::TTempDir dir;
    TServerProcess running({"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort()),
                            "--sample-school"});
    const std::string output = running.ReadUntil("http://", std::chrono::seconds(60));
    ASSERT_NE(output.find("http://"), std::string::npos) << output;
    const auto port = static_cast<Poco::UInt16>(PortFromAddress(output));
    const std::string admin = SignInAsAdmin(output, port);  // only the signed-in score
    ASSERT_FALSE(admin.empty()) << output;

    // Four posters, each on its own days (one post = the scores of classes 1-5 on one day).
    constexpr int kPosters = 4;
    std::vector<std::vector<std::string>> acknowledged(kPosters);
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int poster = 0; poster < kPosters; ++poster)
        posters.emplace_back([&, poster] {
            Poco::Net::HTTPClientSession session("127.0.0.1", port);
            session.setTimeout(Poco::Timespan(5, 0));
            for (int n = 0; n < 400 && !stop; ++n) {
                const std::string day = TDate(2020, 1, 1).AddDays(poster * 400 + n).Iso();
                std::string body = "selCategory=1&CategoryDetailed=0&selPeriod=0&txtCreateDate=" + day;
                for (int classId = 1; classId <= 5; ++classId)
                    body += "&txtClassScore-" + std::to_string(classId) + "=" + std::to_string(5 + classId);
                try {
                    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/PostClassMark",
                                                   Poco::Net::HTTPMessage::HTTP_1_1);
                    request.setContentType("application/x-www-form-urlencoded");
                    request.setContentLength(static_cast<std::streamsize>(body.size()));
                    request.set("Cookie", admin);
                    session.sendRequest(request) << body;
                    Poco::Net::HTTPResponse response;
                    std::ostringstream reply;
                    reply << session.receiveResponse(response).rdbuf();
                    if (reply.str() == "800") acknowledged[static_cast<std::size_t>(poster)].push_back(day);
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    running.Signal(SIGKILL);
    running.Wait(std::chrono::seconds(10));
    stop = true;
    for (auto& thread : posters) thread.join();

    TSQLite3DB db((dir.Path() / "Database" / "Orvanta.db").string(), 1000, "");
    db.Open();
    EXPECT_EQ(db.QueryText("PRAGMA integrity_check;"), "ok");
    std::size_t checked = 0;
    for (const auto& days : acknowledged)
        for (const std::string& day : days) {
            EXPECT_EQ(db.QueryInt64("select count(*) from Mark where CategoryID=1 and ClassID<=5 and date(CreateDate)=" +
                                    SqlDay(*TDate::Parse(day)) + ";"),
                      5)
                << day;
            ++checked;
        }
    EXPECT_GT(checked, 20u);  // the posters got well going before the kill
}

// The password printed after "...(只显示这一次): ".
std::string PrintedPassword(const std::string& output) {
    const std::string marker = "(只显示这一次): ";
    const auto at = output.find(marker);
    if (at == std::string::npos) return {};
    const auto start = at + marker.size();
    return output.substr(start, output.find('\n', start) - start);
}

// An operator who cannot sign in as an administrator (a new school, a forgotten password) gets one
// from the command line: created the first time, given a new password (and the administrator type)
// the next; only the newest password signs in.
TEST(ServerProgram, AddAdministratorPrintsAPasswordThatSignsIn) {
    test::TTempDir dir;
    std::string previous;
    for (int run = 0; run < 2; ++run) {
        TServerProcess running({"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort()),
                                "--add-administrator", run == 0 ? "chief" : "CHIEF"});
        const std::string output = running.ReadUntil("http://", std::chrono::seconds(60));
        ASSERT_NE(output.find("http://"), std::string::npos) << output;
        const std::string password = PrintedPassword(output);
        ASSERT_GE(password.size(), 12u) << output;
        const auto port = static_cast<Poco::UInt16>(PortFromAddress(output));
        EXPECT_EQ(PostForm(port, "/AuthorizeUser", "Username=chief&Password=" + password).Body, "Default.htm");
        if (!previous.empty()) {
            EXPECT_EQ(PostForm(port, "/AuthorizeUser", "Username=chief&Password=" + previous).Body, "202");
        }
        previous = password;
        running.Signal(SIGTERM);
        EXPECT_EQ(running.Wait(std::chrono::seconds(30)), 0);
    }
    TSQLite3DB db((dir.Path() / "Database" / "Orvanta.db").string(), 1000, "");
    db.Open();
    EXPECT_EQ(db.QueryInt64("select count(*) from User where UserType=2"), 1);
    EXPECT_EQ(db.QueryText("select Password from User").rfind("$argon2id$", 0), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "Log"))
        EXPECT_EQ(test::ReadFile(entry.path()).find(previous), std::string::npos) << entry.path();

    TServerProcess refused({"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort()),
                            "--add-administrator", " "});
    EXPECT_EQ(refused.Wait(std::chrono::seconds(30)), 1);
}

TEST(ServerProgram, HelpAndVersion) {
    TServerProcess help({"--help"});
    EXPECT_EQ(help.Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(help.ReadUntil("--sample-school", std::chrono::seconds(5)).find("--home"), std::string::npos);
    TServerProcess version({"--version"});
    EXPECT_EQ(version.Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(version.ReadUntil("orvanta-server", std::chrono::seconds(5)).find("2.0"), std::string::npos);
    TServerProcess unknown({"--frobnicate"});
    EXPECT_EQ(unknown.Wait(std::chrono::seconds(10)), 64);
    TServerProcess badPort({"--port", "0"});
    EXPECT_EQ(badPort.Wait(std::chrono::seconds(10)), 64);
}

}  // namespace
}  // namespace orvanta
