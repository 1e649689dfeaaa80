// The real orvanta-server as a child process of a test, and the form posts a browser would send it.
#pragma once

#include <Poco/Types.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {

std::filesystem::path ServerBinary();

// A child process with its stdout and stderr read through pipes; killed at destruction if still running.
// Thread-safety: belongs to the test's thread.
class TServerProcess {
public:
    // environment: NAME, value pairs set for the child over the test's own environment.
    explicit TServerProcess(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~TServerProcess();
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    // Reads stdout until a line contains marker or the time runs out.
    std::string ReadUntil(const std::string& marker, std::chrono::seconds limit);
    std::string ReadStderr();
    // Waits for the exit status (or -1 after the limit, or when no child was started).
    int Wait(std::chrono::seconds limit);
    // Signals the child while it runs (never anything else when the spawn failed or it has ended).
    void Signal(int signal);
    pid_t Pid() const { return Pid_; }
    std::string Output;

private:
    pid_t Pid_ = -1;
    int Out_ = -1, Err_ = -1;
    bool Exited_ = false;
};

// The port of the "http://address:port/" line the server prints once it serves.
int PortFromAddress(const std::string& output);

// Thread-safety: a plain value.
struct TFormReply {
    std::string Body;
    std::string Cookie;  // "name=value" of a Set-Cookie, empty when none
};

// cookie: "name=value" sent as the request's Cookie header, none when empty.
TFormReply PostForm(Poco::UInt16 port, const std::string& target, const std::string& body,
                    const std::string& cookie = {});

// The session cookie ("name=value") of the demo school's administrator, whose password the server
// printed once at start-up ("  <role>  admin  <password>").
std::string SignInAsAdmin(const std::string& output, Poco::UInt16 port);

// The password printed after "...(只显示这一次): " (--add-administrator).
std::string PrintedPassword(const std::string& output);

}  // namespace orvanta::test
