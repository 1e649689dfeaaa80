#include "server_process.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

// POSIX requires programs to declare environ themselves; its entries are the environment the child
// inherits.
extern char** environ;

namespace orvanta::test {

std::filesystem::path ServerBinary() {
    // Resolving /proc/self/exe gives the absolute path of the running test, so the server binary
    // must sit in the same folder.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvanta-server";
}

TServerProcess::TServerProcess(const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& environment) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the write ends become fds 1 and 2; the read ends are closed there so only the
    // parent reads them.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> all{ServerBinary().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The strings in all must stay alive until posix_spawn has copied the argument vector.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    // Copies the test's environment but drops any variable the caller overrides, matched on
    // "NAME=" so HOMEDIR survives an override of HOME; the overrides are then appended.
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        for (const auto& [name, value] : environment)
            replaced = replaced || variable.rfind(name + "=", 0) == 0;
        if (!replaced) variables.push_back(variable);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    // A failed spawn leaves no child: Pid_ stays -1, which Signal and Wait refuse (kill(-1) would signal
    // every process of the user, waitpid(-1) reap any child).
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        Pid_ = pid;
    } else {
        ADD_FAILURE() << "cannot start " << argv[0];
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends, so reads reach end of file once the child's copies close.
    close(out[1]);
    close(err[1]);
    Out_ = out[0];
    Err_ = err[0];
}

TServerProcess::~TServerProcess() {
    // Kills and reaps only a child that was spawned and not yet reaped by Wait; the pipes are
    // closed in every case.
    if (Pid_ > 0 && !Exited_) {
        kill(Pid_, SIGKILL);
        waitpid(Pid_, nullptr, 0);
    }
    close(Out_);
    close(Err_);
}

std::string TServerProcess::ReadUntil(const std::string& marker, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls in 200 ms slices until the marker appears or the limit passes; a marker already in
    // Output from an earlier call ends the loop at once.
    while (Output.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd fd{Out_, POLLIN, 0};
        if (poll(&fd, 1, 200) > 0) {
            char buffer[4096];
            const ssize_t n = read(Out_, buffer, sizeof buffer);
            // End of file or a read error stops waiting early, for example when the child has
            // exited.
            if (n <= 0) break;
            Output.append(buffer, n);
        }
    }
    // Returns everything read so far, not just the new text.
    return Output;
}

std::string TServerProcess::ReadStderr() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(Err_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
}

int TServerProcess::Wait(std::chrono::seconds limit) {
    if (Pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // Polls without blocking every 20 ms; the result is the exit code, or 128 plus the signal
        // number, so SIGKILL (9) gives 137.
        if (waitpid(Pid_, &status, WNOHANG) == Pid_) {
            Exited_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(20000);
    }
    return -1;
}

void TServerProcess::Signal(int signal) {
    if (Pid_ > 0 && !Exited_) kill(Pid_, signal);
}

int PortFromAddress(const std::string& output) {
    const auto start = output.find("http://");
    const auto colon = output.find(':', start + 7);
    return std::stoi(output.substr(colon + 1));
}

TFormReply PostForm(Poco::UInt16 port, const std::string& target, const std::string& body,
                    const std::string& cookie) {
    Poco::Net::HTTPClientSession session("127.0.0.1", port);
    session.setTimeout(Poco::Timespan(10, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, target,
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/x-www-form-urlencoded");
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    if (!cookie.empty()) request.set("Cookie", cookie);
    // The body is streamed after the headers, with its length already declared.
    session.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::ostringstream reply;
    reply << session.receiveResponse(response).rdbuf();
    const std::string setCookie = response.get("Set-Cookie", "");
    // Only the first Set-Cookie header is read, cut at its first ';': "sid=abc; Path=/" gives
    // "sid=abc".
    return {reply.str(), setCookie.substr(0, setCookie.find(';'))};
}

std::string SignInAsAdmin(const std::string& output, Poco::UInt16 port) {
    const auto line = output.find("  admin  ");
    if (line == std::string::npos) return {};
    // 9 is the length of "  admin  "; the password is the rest of that line.
    const auto start = line + 9;
    const std::string password = output.substr(start, output.find('\n', start) - start);
    const TFormReply reply = PostForm(port, "/AuthorizeUser", "Username=admin&Password=" + password);
    // A successful sign-in answers with the body "Default.htm"; anything else gives an empty
    // cookie.
    return reply.Body == "Default.htm" ? reply.Cookie : std::string();
}

std::string PrintedPassword(const std::string& output) {
    const std::string marker = "(只显示这一次): ";
    const auto at = output.find(marker);
    if (at == std::string::npos) return {};
    // The marker's size is counted in UTF-8 bytes, which is what substr offsets count; without a
    // following newline, the rest of the output is returned.
    const auto start = at + marker.size();
    return output.substr(start, output.find('\n', start) - start);
}

}  // namespace orvanta::test
