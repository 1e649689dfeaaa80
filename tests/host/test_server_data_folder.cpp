// The data folder the real server makes: its user's alone whatever umask it is started with, and an
// operator's looser modes told in the log at the next start, never changed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "disk_faults.h"
#include "server_process.h"
#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::ModeOf;
using test::TServerProcess;

// Runs the server on the folder until it serves, then stops it with SIGTERM; the check runs while it serves.
void RunOnce(const fs::path& home, const std::vector<std::string>& extra, const std::function<void()>& whileServing) {
    std::vector<std::string> args{"--home", home.string(), "--port", std::to_string(test::FreeTcpPort())};
    args.insert(args.end(), extra.begin(), extra.end());
    TServerProcess server(args);
    const std::string output = server.ReadUntil("http://", std::chrono::seconds(60));
    ASSERT_NE(output.find("http://"), std::string::npos) << output << server.ReadStderr();
    // Every submission, a guest's too, writes a log line, so today's log file exists.
    test::PostForm(static_cast<Poco::UInt16>(test::PortFromAddress(output)), "/PostClassMark",
                   "selCategory=1&txtClassScore-1=5");
    whileServing();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(std::chrono::seconds(30)), 0);
}

// Every file and folder under the data folder, the folder itself included, that others may use.
std::vector<std::string> OpenToOthers(const fs::path& home) {
    std::vector<std::string> open;
    if ((ModeOf(home) & 077) != 0) open.push_back(home.string());
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (!entry.is_symlink() && (ModeOf(entry.path()) & 077) != 0) open.push_back(entry.path().string());
    return open;
}

std::string LogText(const fs::path& home) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(home / "Log")) all += test::ReadFile(entry.path());
    return all;
}

TEST(ServerDataFolder, FirstStartMakesEverythingTheOwnersAloneAndLaterStartsReportLooserModes) {
    test::TTempDir dir;
    const fs::path home = dir / "data";  // made by the server
    {
        test::TScopedUmask runnersUmask(022);  // inherited by the child, which sets its own
        RunOnce(home, {"--sample-school"}, [&] {
            for (const char* file : {"Orvanta.db", "Orvanta.db-wal", "Orvanta.db-shm", "Misc.db"})
                EXPECT_TRUE(fs::exists(home / "Database" / file)) << file;
            EXPECT_FALSE(fs::is_empty(home / "Log"));
            EXPECT_EQ(OpenToOthers(home), std::vector<std::string>{});
        });
    }
    ASSERT_TRUE(fs::exists(home / "Config.ini"));
    EXPECT_EQ(OpenToOthers(home), std::vector<std::string>{});
    EXPECT_EQ(LogText(home).find("的权限为"), std::string::npos);  // nothing to report

    // An operator opens some of it up; the next start says so once per file and changes nothing.
    const struct {
        fs::path Path;
        unsigned Mode;
        const char* Text;
    } opened[] = {
        {home / "Database" / "Orvanta.db", 0644, "文件 \"" },
        {home / "Log", 0755, "文件夹 \""},
        {home / "Config.ini", 0640, "文件 \""},
    };
    for (const auto& file : opened) fs::permissions(file.Path, static_cast<fs::perms>(file.Mode));
    RunOnce(home, {}, [] {});
    const std::string log = LogText(home);
    for (const auto& file : opened) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", file.Mode);
        const std::string line = file.Text + file.Path.string() + "\" 的权限为 " + mode;
        const auto first = log.find(line);
        EXPECT_NE(first, std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "reported once: " << line;
        EXPECT_EQ(ModeOf(file.Path), file.Mode) << file.Path;
    }
}

}  // namespace
}  // namespace orvanta
