// orvanta-server: the class-scoring host without windows. It runs the same start-up and shutdown as
// the console, always serves the site, and stops cleanly on SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "base/app_folder.h"
#include "host/host.h"
#include "base/instance_guard.h"
#include "base/private_files.h"
#include "base/text_helpers.h"
#include "storage/administrator_account.h"
#include "storage/sample_school.h"

namespace {

using namespace orvanta;

constexpr const char* kUsage =
    "用法: orvanta-server [选项]\n"
    "  --home DIR        数据文件夹 (默认: $ORVANTA_HOME, 否则 ~/.local/share/orvanta)\n"
    "  --port N          本次使用的端口, 关闭时写入 Config.ini\n"
    "  --sample-school   在空数据库中建立一所演示学校 (账号密码随机生成, 只显示一次)\n"
    "  --add-administrator NAME\n"
    "                    将用户 NAME 设为管理员并生成新密码 (没有该用户时新建, 密码只显示一次)\n"
    "  --help            显示本说明\n"
    "  --version         显示版本\n"
    "数据库密钥: 环境变量 ORVANTA_DB_KEY, 或文件 DIR/Database/Orvanta.key (须属于运行本程序的用户, 权限 600)。\n";

// The headless front end cannot ask: errors go to stderr (the host logs them), a busy port ends the run.
class THeadlessFrontEnd : public TStartUpFrontEnd {
public:
    void ShowError(const std::string& message) override { std::cerr << message << std::endl; }
    std::optional<std::string> AskForPort(int busyPort, int suggestion) override {
        std::cerr << "端口 " << busyPort << " 已被占用，可以用 --port " << suggestion << " 换一个端口。" << std::endl;
        ExitCode_ = 2;
        return std::nullopt;
    }
    int AbortExitCode() override { return ExitCode_; }

private:
    int ExitCode_ = 1;
};

struct TOptions {
    std::optional<std::string> Home;
    std::optional<int> Port;
    bool SampleSchool = false;
    std::optional<std::string> Administrator;
};

// Parses the command line; prints and returns an exit status when the program should end at once.
std::optional<int> ParseOptions(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < argc) return std::string(argv[++i]);
            std::cerr << arg << " 需要一个参数。\n" << kUsage;
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "orvanta-server " << ORVANTA_VERSION << std::endl;
            return 0;
        } else if (arg == "--home") {
            auto dir = value();
            if (!dir) return 64;
            options.Home = *dir;
        } else if (arg == "--port") {
            auto text = value();
            if (!text) return 64;
            const long long port = IsInteger(*text) ? ToInt64(*text) : -1;
            if (port < 1 || port > 65535) {
                std::cerr << "端口必须在 1 到 65535 之间。" << std::endl;
                return 64;
            }
            options.Port = static_cast<int>(port);
        } else if (arg == "--sample-school") {
            options.SampleSchool = true;
        } else if (arg == "--add-administrator") {
            auto name = value();
            if (!name) return 64;
            options.Administrator = *name;
        } else {
            std::cerr << "未知选项: " << arg << "\n" << kUsage;
            return 64;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is created: the data folder holds every mark and password hash.
    RestrictNewFileModes();
    TOptions options;
    if (auto exitCode = ParseOptions(argc, argv, options)) return *exitCode;

    // Block the stop signals before any thread exists, so every thread inherits the mask and the
    // main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A file size limit then fails the write that crosses it, which the engine rolls back and the
    // submission answers as an error, instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);

    std::filesystem::path appFolder;
    try {
        appFolder = ResolveAppFolder(options.Home);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    TInstanceGuard guard(appFolder);
    if (!guard.Acquired()) {
        std::cerr << "另一个 Orvanta 进程正在使用数据文件夹 " << appFolder.string() << std::endl;
        return 1;
    }

    TServiceState state;
    THeadlessFrontEnd frontEnd;
    THost host(state, frontEnd);
    THostOptions hostOptions;
    hostOptions.AppFolder = appFolder;
    hostOptions.Port = options.Port;
    hostOptions.AlwaysStartService = true;
    hostOptions.ProgramName = "orvanta-server";
    std::vector<TSampleAccount> accounts;
    std::string administratorPassword;
    hostOptions.AfterDatabasesOpened = [&](TServiceState& s) {
        if (options.SampleSchool) accounts = FillSampleSchool(*s.MainDb, TDate::Today());
        if (options.Administrator) administratorPassword = ResetAdministrator(*s.MainDb, *options.Administrator);
    };
    try {
        host.StartUp(hostOptions);
    } catch (const EStartUpAborted& aborted) {
        return aborted.ExitCode;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        host.ShutDown(false);
        return 1;
    }

    if (!accounts.empty()) {
        std::cout << "演示学校已建立。账号 (密码只显示这一次):" << std::endl;
        for (const TSampleAccount& account : accounts)
            std::cout << "  " << account.Role << "  " << account.Username << "  " << account.Password << std::endl;
    } else if (options.SampleSchool) {
        std::cout << "数据库中已有班级，未建立演示学校。" << std::endl;
    }
    if (!administratorPassword.empty())
        std::cout << "管理员 " << Trim(*options.Administrator) << " 的新密码 (只显示这一次): " << administratorPassword
                  << std::endl;
    std::cout << "数据文件夹: " << appFolder.string() << std::endl;
    std::cout << "http://" << state.LocalAddress << ":" << host.ListenPort() << "/" << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    std::cout << "正在停止服务..." << std::endl;
    host.ShutDown(true);
    return 0;
}
