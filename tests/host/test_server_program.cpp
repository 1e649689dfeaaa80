// The headless program as an operator runs it: it serves, refuses a second instance and stops cleanly.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <signal.h>

#include <chrono>
#include <sstream>

#include "server_process.h"
#include "storage/sqlite_db.h"
#include "test_support.h"

namespace orvanta {
namespace {

using test::PortFromAddress;
using test::PostForm;
using test::PrintedPassword;
using test::TServerProcess;

// The test runs the whole program on a temporary home folder and a free port with the sample
// school. It waits for the printed address, fetches the home page and starts a second instance on
// the same folder. It then stops the first instance with SIGTERM and reads the configuration that
// instance left behind.
TEST(ServerProgram, ServesTheDemoSchoolAndStopsCleanlyOnSigterm) {
    test::TTempDir dir;
    const int chosen = test::FreeTcpPort();
    TServerProcess running({"--home", dir.Path().string(), "--port", std::to_string(chosen), "--sample-school"});
    // The marker can fail to appear within the 60 seconds, so the assert below checks for it and
    // prints everything read so far when it fails.
    const std::string output = running.ReadUntil("http://", std::chrono::seconds(60));
    ASSERT_NE(output.find("http://"), std::string::npos) << output;
    EXPECT_NE(output.find("admin"), std::string::npos);  // the demo accounts are printed once
    const int port = PortFromAddress(output);
    EXPECT_EQ(port, chosen);

    // A plain HTTP/1.1 GET of "/" over loopback; the body is drained through rdbuf into a string
    // so the page marker can be searched for.
    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/", Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    std::ostringstream text;
    text << body.rdbuf();
    EXPECT_EQ(response.getStatus(), Poco::Net::HTTPResponse::HTTP_OK);  // classes exist: the home page
    // The content type is compared as one exact string, charset included, with no blank after the
    // semicolon.
    EXPECT_EQ(response.getContentType(), "text/html;charset=GB2312");
    EXPECT_NE(text.str().find("divContent"), std::string::npos);

    // A second process on the same folder ends at once.
    TServerProcess second({"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort())});
    // The second instance gets its own free port, so its only clash with the running one is the
    // shared home folder. It must end with code 1 and name that folder in its stderr.
    EXPECT_EQ(second.Wait(std::chrono::seconds(10)), 1);
    EXPECT_NE(second.ReadStderr().find(dir.Path().string()), std::string::npos);

    // After SIGTERM the first instance must exit with 0 within 30 seconds, and Config.ini in its
    // home folder must hold the chosen port as a "Port=" line ending in a newline.
    running.Signal(SIGTERM);
    EXPECT_EQ(running.Wait(std::chrono::seconds(30)), 0);
    const std::string config = test::ReadFile(dir / "Config.ini");
    EXPECT_NE(config.find("Port=" + std::to_string(chosen) + "\n"), std::string::npos);
}

// An operator who cannot sign in as an administrator (a new school, a forgotten password) gets one
// from the command line: created the first time, given a new password (and the administrator type)
// the next; only the newest password signs in.
TEST(ServerProgram, AddAdministratorPrintsAPasswordThatSignsIn) {
    // Both runs share one home folder. Run 0 passes "chief" and run 1 passes "CHIEF", yet every
    // sign-in uses "chief", so the second run must reach the same account whatever the case of the
    // name. `previous` carries each run's password into the next run.
    test::TTempDir dir;
    std::string previous;
    for (int run = 0; run < 2; ++run) {
        TServerProcess running({"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort()),
                                "--add-administrator", run == 0 ? "chief" : "CHIEF"});
        const std::string output = running.ReadUntil("http://", std::chrono::seconds(60));
        ASSERT_NE(output.find("http://"), std::string::npos) << output;
        // The printed password must be at least 12 characters long; the whole output is shown if
        // it is shorter or missing.
        const std::string password = PrintedPassword(output);
        ASSERT_GE(password.size(), 12u) << output;
        const auto port = static_cast<Poco::UInt16>(PortFromAddress(output));
        // A sign-in that succeeds answers with the body "Default.htm". On the second run the first
        // run's password must instead get "202", so only the newest password works.
        EXPECT_EQ(PostForm(port, "/AuthorizeUser", "Username=chief&Password=" + password).Body, "Default.htm");
        if (!previous.empty()) {
            EXPECT_EQ(PostForm(port, "/AuthorizeUser", "Username=chief&Password=" + previous).Body, "202");
        }
        previous = password;
        running.Signal(SIGTERM);
        EXPECT_EQ(running.Wait(std::chrono::seconds(30)), 0);
    }
    // After both runs exactly one row has UserType=2, so the second run changed the existing
    // account rather than adding one. The stored password text must start with the argon2id prefix
    // and not be the plain password.
    TSQLite3DB db((dir.Path() / "Database" / "Orvanta.db").string(), 1000, "");
    db.Open();
    EXPECT_EQ(db.QueryInt64("select count(*) from User where UserType=2"), 1);
    EXPECT_EQ(db.QueryText("select Password from User").rfind("$argon2id$", 0), 0u);
    // No file in the Log folder may contain the last printed password.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "Log"))
        EXPECT_EQ(test::ReadFile(entry.path()).find(previous), std::string::npos) << entry.path();

    // A name that is a single blank is refused, and the process ends with 1.
    TServerProcess refused({"--home", dir.Path().string(), "--port", std::to_string(test::FreeTcpPort()),
                            "--add-administrator", " "});
    EXPECT_EQ(refused.Wait(std::chrono::seconds(30)), 1);
}

// ReadUntil is called after the process has exited, so it reads whatever output was left. The help
// text must mention --home, and the version text must contain "2.0".
TEST(ServerProgram, HelpAndVersion) {
    TServerProcess help({"--help"});
    EXPECT_EQ(help.Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(help.ReadUntil("--sample-school", std::chrono::seconds(5)).find("--home"), std::string::npos);
    TServerProcess version({"--version"});
    EXPECT_EQ(version.Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(version.ReadUntil("orvanta-server", std::chrono::seconds(5)).find("2.0"), std::string::npos);
    // An unknown option and a port of 0 both end with 64, a code distinct from the 0 of a normal
    // end and the 1 of a refused start.
    TServerProcess unknown({"--frobnicate"});
    EXPECT_EQ(unknown.Wait(std::chrono::seconds(10)), 64);
    TServerProcess badPort({"--port", "0"});
    EXPECT_EQ(badPort.Wait(std::chrono::seconds(10)), 64);
}

}  // namespace
}  // namespace orvanta
