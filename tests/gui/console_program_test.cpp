// The orvanta-console program itself: one process per data folder (a second one ends at once without a
// window), and SIGTERM closes it through the same shutdown as the close button, settings saved.
#include <gtest/gtest.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <fstream>
#include <sstream>

#include "console_fixture.h"

namespace orvanta::test {
namespace {

// The console binary is expected in the same folder as the test binary.
QString ConsoleBinary() { return QCoreApplication::applicationDirPath() + "/orvanta-console"; }

// Forces the offscreen platform for the child process as well, so it needs no display.
QProcess* StartProgram(QProcess& process, const std::filesystem::path& home, int port) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(ConsoleBinary(), {"--home", QString::fromStdString(home.string()), "--port", QString::number(port)});
    return &process;
}

// A successful loopback connect means something is listening; the socket closes when it leaves
// scope.
bool Accepts(int port) {
    try {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

TEST(ConsoleProgram, ASecondInstanceEndsWithoutAWindowAndSigtermSavesTheSettings) {
    TTempDir dir;
    const int port = FreeTcpPort();
    // ActiveServer=1 makes the first console serve at once, so Accepts(port) shows when it is up.
    // The non-ASCII unit name checks that settings survive the save unchanged.
    std::ofstream(dir.Path() / "Config.ini") << "[Global]\nActiveServer=1\nUnitName=东湖中学\n";
    QProcess first;
    StartProgram(first, dir.Path(), port);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return Accepts(port); }, std::chrono::seconds(30))) << first.readAllStandardError().toStdString();

    QProcess second;
    // The second instance gets a different free port, so only the shared data folder can make it
    // end.
    StartProgram(second, dir.Path(), FreeTcpPort());
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("另一个 Orvanta 进程正在使用数据文件夹"));
    EXPECT_TRUE(Accepts(port)) << "the first console still serves";

    // A normal exit with code 0 after SIGTERM shows the signal led to the ordinary shutdown rather
    // than killing the process.
    first.terminate();  // SIGTERM
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    std::ifstream in(dir.Path() / "Config.ini");
    std::stringstream config;
    config << in.rdbuf();
    EXPECT_NE(config.str().find("ActiveServer=1\n"), std::string::npos) << config.str();
    // The port given on the command line is saved as well.
    EXPECT_NE(config.str().find("Port=" + std::to_string(port) + "\n"), std::string::npos) << config.str();
    EXPECT_NE(config.str().find("UnitName=东湖中学\n"), std::string::npos) << config.str();
    // After the shutdown, nothing listens on the port any more.
    EXPECT_FALSE(Accepts(port));
}

TEST(ConsoleProgram, AnExistingFileThatIsNoDatabaseEndsTheStartWithAnErrorBox) {
    TTempDir dir;
    std::filesystem::create_directories(dir.Path() / "Database");
    // A text file sits where the database is expected; the start must reject it instead of using
    // it.
    std::ofstream(dir.Path() / "Database" / "Orvanta.db") << "this is not a database, only text long enough to read";
    console::TConsoleSession session;
    // The box appears while StartUp runs, so the answer must be set up before the call.
    TDialogAnswer error(Press(QMessageBox::Ok));
    EXPECT_EQ(session.StartUp(dir.Path(), FreeTcpPort()), std::optional<int>(1));
    EXPECT_TRUE(error.Seen());
    EXPECT_TRUE(error.Text().startsWith("非法数据库 \"")) << error.Text().toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Config.ini")) << "an abandoned start writes no settings";
}

TEST(ConsoleProgram, ABusyPortIsAskedForAndCancellingEndsTheStart) {
    TTempDir dir;
    // Port 0 lets the system pick a free port, and the socket keeps it bound for the whole test.
    Poco::Net::ServerSocket busy(Poco::Net::SocketAddress("0.0.0.0", 0));
    const int busyPort = busy.address().port();
    console::TConsoleSession session;
    QString caption;
    // Closing the dialog acts as cancelling it; its title must name the busy port.
    TDialogAnswer cancel([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        dialog->close();
    });
    EXPECT_EQ(session.StartUp(dir.Path(), busyPort), std::optional<int>(1));
    EXPECT_TRUE(cancel.Seen());
    EXPECT_EQ(caption, QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(busyPort));
}

}  // namespace
}  // namespace orvanta::test
