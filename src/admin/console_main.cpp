// orvanta-console: the operator's desktop console. It runs the same start-up, web service and shutdown
// as orvanta-server, with dialogs instead of stderr, in one process per data folder.
#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <iostream>
#include <optional>
#include <string>

#include "admin/console_icons.h"
#include "admin/console_locale.h"
#include "admin/console_session.h"
#include "admin/console_texts.h"
#include "admin/stop_signals.h"
#include "base/app_folder.h"
#include "base/instance_guard.h"
#include "base/private_files.h"
#include "base/text_helpers.h"

namespace {

using namespace orvanta;

constexpr const char* kUsage =
    "用法: orvanta-console [选项]\n"
    "  --home DIR   数据文件夹 (默认: $ORVANTA_HOME, 否则 ~/.local/share/orvanta)\n"
    "  --port N     本次使用的端口, 关闭时写入 Config.ini\n"
    "  --help       显示本说明\n"
    "  --version    显示版本\n";

struct TOptions {
    std::optional<std::string> Home;
    std::optional<int> Port;
};

std::optional<int> ParseOptions(const QStringList& arguments, TOptions& options) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "orvanta-console " << ORVANTA_VERSION << std::endl;
            return 0;
        }
        if ((arg == "--home" || arg == "--port") && i + 1 < arguments.size()) {
            const std::string value = arguments[++i].toStdString();
            if (arg == "--home") {
                options.Home = value;
                continue;
            }
            const long long port = IsInteger(value) ? ToInt64(value) : -1;
            if (port < 1 || port > 65535) {
                std::cerr << "端口必须在 1 到 65535 之间。" << std::endl;
                return 64;
            }
            options.Port = static_cast<int>(port);
            continue;
        }
        std::cerr << "未知选项: " << arg.toStdString() << "\n" << kUsage;
        return 64;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is created: the data folder holds every mark and password hash.
    RestrictNewFileModes();
    // Before Qt starts threads, so the stop signals wait for the window's notifier in every thread.
    console::BlockStopSignals();
    std::signal(SIGPIPE, SIG_IGN);
    // A file size limit then fails the write that crosses it instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta-console"));
    QApplication::setApplicationDisplayName(console::kProgramTitle);
    QApplication::setDesktopFileName(QStringLiteral("orvanta-console"));
    TOptions options;
    if (auto exitCode = ParseOptions(QApplication::arguments(), options)) return *exitCode;
    const console::TChineseLocale chinese(app);
    console::UseFallbackIconTheme();
    QApplication::setWindowIcon(console::ProgramIcon());

    std::filesystem::path appFolder;
    try {
        appFolder = ResolveAppFolder(options.Home);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, console::kProgramTitle, QString::fromLocal8Bit(error.what()));
        return 1;
    }
    // Another process serves this data folder: this one ends without a window.
    TInstanceGuard guard(appFolder);
    if (!guard.Acquired()) {
        std::cerr << "另一个 Orvanta 进程正在使用数据文件夹 " << appFolder.string() << std::endl;
        return 0;
    }

    console::TConsoleSession session;
    if (auto exitCode = session.StartUp(appFolder, options.Port)) return *exitCode;
    console::TStopSignals stopSignals;
    QObject::connect(&stopSignals, &console::TStopSignals::StopRequested, &session.Window(), &QWidget::close);
    session.Window().ShowOnWorkArea();
    return QApplication::exec();
}
