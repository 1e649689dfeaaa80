// The host itself: sign-in sessions and the navigation they show, request decoding and the body
// cap, starting and stopping, and connection counting.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <future>
#include <vector>

#include "base/encoding.h"
#include "base/text_helpers.h"
#include "web/client_script.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

// Percent-encodes every byte, not only reserved ones, as two upper-case hex digits; for example
// byte 0xD5 becomes "%D5". The unsigned char keeps values within 0..255, so "%XX" plus the
// terminator always fits in four chars.
std::string PercentBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
    }
    return out;
}

// Each test starts with one class and two users. The teacher has type 0 and password pw-1. 张三 has
// type 2 and an empty display name.
class THttpServerTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        School.AddClass(1, 1, "一班");
        TeacherId = School.AddUser("teacher", "王老师", 0, "pw-1");
        School.AddUser("张三", "", 2, "口令");
    }
    // The values go into the body unencoded, so callers must pass credentials that need no
    // percent-encoding. Any reply other than "Default.htm" fails the calling test.
    std::string SignIn(const std::string& user, const std::string& password) {
        THttpReply reply = Post("/AuthorizeUser", "seed=1&Username=" + user + "&Password=" + password);
        EXPECT_EQ(reply.Bytes, "Default.htm");
        return SessionCookie(reply);
    }
    int TeacherId = 0;
};

TEST_F(THttpServerTest, SignInRepliesAndSession) {
    EXPECT_EQ(Post("/AuthorizeUser", "seed=1&Username=nobody&Password=x").Bytes, "201");
    EXPECT_EQ(Post("/AuthorizeUser", "seed=1&Username=teacher&Password=wrong").Bytes, "202");
    // These names get 204, a reply distinct from the 201 an unknown name gets, even when they
    // arrive percent-encoded.
    EXPECT_EQ(Post("/AuthorizeUser", "seed=1&Username=select&Password=x").Bytes, "204");
    EXPECT_EQ(Post("/AuthorizeUser", "seed=1&Username=a%27%20or%201%3D1&Password=x").Bytes, "204");
    // A password may hold any character.
    School.AddUser("li", "李", 1, "p@ss;select*");
    // The path is given in lower case and still reaches the sign-in handler. "@" and ";" are sent
    // as %40 and %3B, while "*" is sent as is.
    EXPECT_EQ(Post("/authorizeuser", "seed=1&Username=li&Password=p%40ss%3Bselect*").Bytes, "Default.htm");

    THttpReply reply = Post("/AuthorizeUser", "seed=1&Username=teacher&Password=pw-1");
    EXPECT_EQ(reply.Bytes, "Default.htm");
    std::string header = reply.Header("set-cookie");
    EXPECT_EQ(header.rfind("OrvantaSession=", 0), 0u) << header;
    EXPECT_NE(header.find("HttpOnly"), std::string::npos);
    EXPECT_NE(header.find("SameSite=Lax"), std::string::npos);
    EXPECT_NE(header.find("Path=/"), std::string::npos);
    // Two sessions, li's and the teacher's: the failed sign-ins above made none.
    EXPECT_EQ(Server().Sessions().Count(), 2u);
}

TEST_F(THttpServerTest, NavigationFollowsSignInAndSignOut) {
    std::string cookie = SignIn("teacher", "pw-1");
    // The date as the page header prints it: Chinese date, a space, then the day name.
    std::string today = TDate::Today().Chinese() + " " + DayName(TDate::Today());

    std::string page = Get("/ClassMark.htm", cookie).Text();
    // The digit in the online icon follows the user type given to AddUser: online0.gif for this
    // type-0 teacher, online2.gif for the type-2 user further down.
    EXPECT_NE(page.find("NAV[" + *State().WebService->NavSignedIn() + "]"), std::string::npos) << page;
    EXPECT_NE(page.find("USER[<img src=\"online0.gif\" align=\"absmiddle\" Border=\"0\"> 王老师 " + today + "]"),
              std::string::npos)
        << page;
    // With an empty body this call answers 4051 for a live session and 4050 once the session is
    // gone. Only that change is relied on below.
    EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, "4051");

    // Signing in again gives a new id; the old one is worth nothing.
    THttpReply again = Post("/AuthorizeUser", "seed=1&Username=teacher&Password=pw-1", cookie);
    std::string newCookie = SessionCookie(again);
    EXPECT_NE(newCookie, cookie);
    // The old cookie now gets the guest reply, so signing in again replaced the session rather
    // than adding one.
    EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, "4050");

    THttpReply out = Get("/logout", newCookie);
    EXPECT_EQ(out.Status, 302);
    EXPECT_EQ(out.Header("location"), "Default.htm");
    // After logout the cookie is a guest's, so the protected page redirects to sign-in.
    EXPECT_EQ(Get("/ClassMark.htm", newCookie).Header("location"), "Login.htm");
    std::string guest = Get("/Default.htm", newCookie).Text();
    EXPECT_NE(guest.find("NAV[" + *State().WebService->NavSignedOut() + "]"), std::string::npos) << guest;
    EXPECT_NE(guest.find("USER[<img src=\"offline.gif\" align=\"absmiddle\" Border=\"0\"> " + today + "]"),
              std::string::npos);
    EXPECT_EQ(Post("/APP_PostMark", "", newCookie).Bytes, "4050");
    // An unknown cookie is a guest.
    EXPECT_EQ(Post("/APP_PostMark", "", "OrvantaSession=00112233445566778899aabbccddeeff").Bytes, "4050");
}

// The reply is "200" followed directly by JSON, hence the substr(3) before parsing. UserID comes
// back as a string.
TEST_F(THttpServerTest, AppSignInAnswersJson) {
    THttpReply reply = Post("/App_AuthorizeUser", "Username=teacher&Password=pw-1");
    ASSERT_EQ(reply.Bytes.substr(0, 3), "200");
    auto json = nlohmann::json::parse(reply.Text().substr(3));
    EXPECT_EQ(json["UserID"], std::to_string(TeacherId));
    EXPECT_EQ(json["UserType"], "0");
    EXPECT_EQ(json["UserName"], "王老师");
    EXPECT_EQ(Post("/APP_PostMark", "", SessionCookie(reply)).Bytes, "4051");
    EXPECT_EQ(Post("/App_AuthorizeUser", "Username=teacher&Password=x").Bytes, "202");
}

// The 30 passed to Restart is well under the 100 ms slept, so the session lapses before the next
// request.
TEST_F(THttpServerTest, SessionsExpireAfterTheIdleTimeout) {
    Restart(30);
    std::string cookie = SignIn("teacher", "pw-1");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Post("/APP_PostMark", "", cookie).Bytes, "4050");
    EXPECT_NE(Get("/Default.htm", cookie).Text().find("offline.gif"), std::string::npos);
}

// Three spellings of the same name are tried: %u escapes, GBK bytes and UTF-8 bytes, the last two
// percent-encoded.
TEST_F(THttpServerTest, RequestValuesDecodeFromEveryClientEncoding) {
    // The display name falls back to the user name when the user has no name.
    std::string gbk = PercentBytes(Utf8ToGbk("张三")) ;
    std::string password = PercentBytes(Utf8ToGbk("口令"));
    for (const std::string& user : {std::string("%u5F20%u4E09"), gbk, PercentBytes("张三")}) {
        // The GBK user sends a GBK password; the other two send %u escapes, so the UTF-8 name is
        // decoded alongside a %u-escaped password.
        std::string pass = user == gbk ? password : "%u53E3%u4EE4";
        THttpReply reply = Post("/AuthorizeUser", "seed=0.1&Username=" + user + "&Password=" + pass);
        EXPECT_EQ(reply.Bytes, "Default.htm") << user;
        std::string page = Get("/ClassMark.htm", SessionCookie(reply)).Text();
        // 张三 has no display name, so the user name appears beside the icon.
        EXPECT_NE(page.find("online2.gif\" align=\"absmiddle\" Border=\"0\"> 张三 "), std::string::npos);
    }
    // Query parameters count as well, and hundreds of fields reach the handler.
    std::string body = "seed=1";
    for (int i = 0; i < 500; ++i) body += "&txtClassScore-" + std::to_string(i) + "=" + std::to_string(i);
    // The user name comes from the query string and the password from the body. The 500 extra
    // fields before the password must not stop it being read.
    EXPECT_EQ(Post("/AuthorizeUser?Username=teacher", body + "&Password=pw-1").Bytes, "Default.htm");
}

TEST_F(THttpServerTest, BodiesAboveOneMebibyteAreRefused) {
    std::string prefix = "Username=nobody&Password=x&pad=";
    // prefix plus padding is exactly 1024 * 1024 bytes; one more byte below gets a 413. The plain
    // GET afterwards shows the server still serves.
    std::string fits = prefix + std::string(1024 * 1024 - prefix.size(), 'a');
    EXPECT_EQ(Post("/AuthorizeUser", fits).Bytes, "201");
    THttpReply large = Post("/AuthorizeUser", fits + "a");
    EXPECT_EQ(large.Status, 413);
    EXPECT_EQ(Get("/App_GetReport").Bytes, "807");
}

TEST_F(THttpServerTest, StartingAndStopping) {
    // The client script is written while the service runs and read back as empty after it stops.
    auto script = ClientScriptFile(State().AppFolder);
    EXPECT_FALSE(ReadFile(script).empty());
    int port = Server().Port();

    // Changes while listening are ignored.
    Server().SetListenParams("127.0.0.1", port + 1, 5);
    EXPECT_EQ(Server().Port(), port);
    EXPECT_EQ(Server().Sessions().Timeout(), std::chrono::milliseconds(3600000));

    // Starting again restarts the listener and leaves the script in place.
    ASSERT_TRUE(Server().StartService());
    EXPECT_TRUE(Server().IsActive());
    EXPECT_FALSE(ReadFile(script).empty());
    EXPECT_EQ(Get("/App_GetReport").Bytes, "807");

    int current = Server().Port();
    EXPECT_TRUE(Server().StopService());
    EXPECT_FALSE(Server().IsActive());
    EXPECT_TRUE(ReadFile(script).empty());
    EXPECT_EQ(Server().Port(), 0);  // the configured port, not the rejected one
    // The stopped service has released its socket, so the port it last used can be bound again.
    EXPECT_TRUE(THttpSeverBase::PortAvailable("127.0.0.1", current, State().LogPtr()));
    // Stopping a service that is already stopped still reports success.
    EXPECT_TRUE(Server().StopService());
}

TEST_F(THttpServerTest, PortAvailableSeesATakenPort) {
    EXPECT_FALSE(THttpSeverBase::PortAvailable("127.0.0.1", Server().Port(), State().LogPtr()));
    // An address that cannot be resolved counts as unavailable, and so does the port the running
    // server holds. Port 0 lets the system pick a free port, so it is available.
    EXPECT_FALSE(THttpSeverBase::PortAvailable("no-address", 0, State().LogPtr()));
    EXPECT_TRUE(THttpSeverBase::PortAvailable("127.0.0.1", 0, State().LogPtr()));
}

TEST_F(THttpServerTest, StopWaitsForTheRunningRequest) {
    int port = Server().Port();
    auto& db = State().MainDb->Connection();
    // Holding this lock keeps the request inside its handler, so a stop begins while a request is
    // running.
    db.Lock();  // the weekly table below reads under it (no reader connections here) and waits inside its handler
    auto reply = std::async(std::launch::async, [port] {
        return Fetch(port, "POST", "/Get_HomePage", "seed=1&CategoryID=1&GradeID=10&CreateDate=2024-01-03");
    });
    // The request has connected; the sleep after it gives the handler time to block on the lock.
    ASSERT_TRUE(WaitUntil([&] { return Server().OpenConnections() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it reach the lock
    std::atomic<bool> stopped{false};
    auto stop = std::async(std::launch::async, [&] {
        bool result = Server().StopService();
        stopped = true;
        return result;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After 100 ms the stop has not returned: it is waiting for the request, not cutting it off.
    EXPECT_FALSE(stopped);
    db.Unlock();
    EXPECT_TRUE(stop.get());
    THttpReply answered = reply.get();
    // The held request still gets a complete reply with the handler's GB2312 content type.
    EXPECT_EQ(answered.Status, 200);
    EXPECT_EQ(answered.Header("content-type"), "text/html;charset=GB2312");
    EXPECT_EQ(Server().OpenConnections(), 0);
    EXPECT_TRUE(THttpSeverBase::PortAvailable("127.0.0.1", port, State().LogPtr()));
}

TEST_F(THttpServerTest, ConnectionCountFollowsOpenConnections) {
    std::atomic<int> highest{0};
    State().OnConnectionCount = [&](int count) {
        // The compare-exchange reloads seen whenever another thread wrote first. The loop ends
        // once highest is at least count, so only the largest count reported stays.
        int seen = highest;
        while (count > seen && !highest.compare_exchange_weak(seen, count)) {
        }
    };
    constexpr int kClients = 6;
    std::vector<Poco::Net::StreamSocket> clients;
    // The sockets connect and send nothing, so only the count of open connections is exercised.
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(Server().Port())));
    EXPECT_TRUE(WaitUntil([&] { return State().ConnectionCount == kClients; })) << State().ConnectionCount;
    // Six exactly: the callback saw the count reach the number of clients and never go past it.
    EXPECT_EQ(highest, kClients);
    for (auto& client : clients) client.close();
    EXPECT_TRUE(WaitUntil([&] { return State().ConnectionCount == 0; })) << State().ConnectionCount;
    // The last connection thread may still be inside the listener after publishing 0: only a stopped
    // service has no thread left that could call it while it is replaced.
    EXPECT_TRUE(Server().StopService());
    // Cleared only after the stop, as the comment above says; the lambda refers to locals of this
    // test.
    State().OnConnectionCount = nullptr;
}

TEST_F(THttpServerTest, StopClosesIdleConnectionsAtOnce) {
    // The idle socket sends nothing, so its connection waits for a first byte when the stop
    // begins.
    Poco::Net::StreamSocket idle(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(Server().Port())));
    ASSERT_TRUE(WaitUntil([&] { return Server().OpenConnections() == 1; }));
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Server().StopService());
    // Far below the time an idle client may otherwise hold its thread.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(Server().OpenConnections(), 0);
}

}  // namespace
}  // namespace orvanta::test

namespace orvanta::test {
namespace {

TEST_F(THttpServerTest, MalformedRequestsGetA400AndServingGoesOn) {
    // One malformed request line and one 20000-byte line with no spaces; both must be answered
    // with 400 on the same server, one after the other.
    for (const std::string& garbage : {std::string("NONSENSE\r\n\r\n"), std::string(20000, 'G') + "\r\n\r\n"}) {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(Server().Port())));
        // Poco::Timespan(10, 0) is ten seconds, so a server that never closes ends the read loop
        // by timeout instead of blocking.
        socket.setReceiveTimeout(Poco::Timespan(10, 0));
        socket.sendBytes(garbage.data(), static_cast<int>(garbage.size()));
        std::string reply;
        char buffer[4096];
        try {
            // Reads until the server closes or the timeout throws. The exception is swallowed, and
            // whatever arrived before it is checked.
            for (int n; (n = socket.receiveBytes(buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
        } catch (const Poco::Exception&) {
        }
        EXPECT_EQ(reply.rfind("HTTP/1.", 0), 0u) << reply;
        // Only the status line matters: it must be HTTP/1.x and carry 400.
        EXPECT_NE(reply.find(" 400 "), std::string::npos) << reply;
    }
    EXPECT_EQ(Get("/App_GetReport").Bytes, "807");
}

}  // namespace
}  // namespace orvanta::test
