// Clients that are slow, silent or send too much, as an attacker's would be: the deadlines for the
// first byte, the headers and the body, the cap on one address's connections whose headers are still
// arriving (while a school's NAT sends many complete requests from one address), the immediate 413,
// and the connection gauge afterwards. The deadlines are short here; the defaults are checked once.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/dates.h"
#include "raw_connection.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

using std::chrono::milliseconds;
using TClock = std::chrono::steady_clock;

// Far above any deadline of these tests, far below the defaults.
constexpr milliseconds kGenerous{8000};

class THttpConnectionLimitsTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        ClassId = School.AddClass(10, 1, "初一1班");
        School.ReloadLists();
        School.AddUser("teacher", "王老师", 2, "teacher-pw");
    }
    void RestartWith(const THttpLimits& limits) {
        ASSERT_TRUE(Server().StopService());
        Server().SetLimits(limits);
        ASSERT_TRUE(Server().StartService());
    }
    static THttpLimits ShortDeadlines() {
        THttpLimits limits;
        limits.IdleTimeout = milliseconds(400);
        limits.HeadTimeout = milliseconds(1200);
        limits.BodyTimeoutFloor = milliseconds(500);
        limits.BodyTimeoutPerUnit = milliseconds(250);
        limits.BodyTimeoutUnit = 1024;
        return limits;
    }
    // Deadlines that never come during a test: only the cap can close a connection.
    static THttpLimits NoDeadlines() {
        THttpLimits limits;
        limits.IdleTimeout = limits.HeadTimeout = milliseconds(120000);
        return limits;
    }
    std::unique_ptr<TRawConnection> Connect(const std::string& source = {}) {
        return std::make_unique<TRawConnection>(Server().Port(), source);
    }
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    static void ExpectClosingRefusal(const THttpReply& reply, int status, const std::string& what) {
        EXPECT_EQ(reply.Status, status) << what;
        EXPECT_EQ(Lower(reply.Header("connection")), "close") << what;
        EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff") << what;
        EXPECT_EQ(reply.Header("x-frame-options"), "SAMEORIGIN") << what;
        EXPECT_EQ(reply.Header("content-security-policy"), "frame-ancestors 'self'") << what;
    }
    bool GaugeBackToZero() {
        return WaitUntil([&] { return State().ConnectionCount == 0 && Server().HeadersInProgress() == 0; });
    }
    static milliseconds Since(TClock::time_point start) {
        return std::chrono::duration_cast<milliseconds>(TClock::now() - start);
    }
    int ClassId = 0;
};

TEST_F(THttpConnectionLimitsTest, TheDefaultsAreThoseOfTheReadme) {
    const THttpLimits limits = Server().Limits();
    EXPECT_EQ(limits.IdleTimeout, milliseconds(5000));
    EXPECT_EQ(limits.HeadTimeout, milliseconds(10000));
    EXPECT_EQ(limits.BodyTimeout(0), milliseconds(10000));
    EXPECT_EQ(limits.BodyTimeout(64 * 1024), milliseconds(11000));
    EXPECT_EQ(limits.BodyTimeout(64 * 1024 + 1), milliseconds(12000));
    EXPECT_EQ(limits.BodyTimeout(-1), milliseconds(26000));  // chunked: as long as the largest body
    EXPECT_EQ(limits.MaxHeadersInProgressPerAddress, 8);
    EXPECT_EQ(limits.RequestThreads, 20);
    EXPECT_EQ(limits.MaxQueuedRequests, 200);
    EXPECT_EQ(limits.MaxBody, 1024u * 1024u);
}

TEST_F(THttpConnectionLimitsTest, SilenceEndsTheConnectionWithoutAReply) {
    RestartWith(ShortDeadlines());
    // A new connection that never sends a byte.
    auto start = TClock::now();
    auto silent = Connect();
    EXPECT_TRUE(silent->ClosedWithin(kGenerous));
    EXPECT_GE(Since(start), milliseconds(400));
    EXPECT_EQ(silent->Received(), "");

    // A kept-alive connection after its reply: as long again, then closed without a word.
    auto kept = Connect();
    start = TClock::now();
    ASSERT_TRUE(kept->Send("GET /App_GetReport HTTP/1.1\r\nHost: a\r\n\r\n"));
    EXPECT_EQ(kept->ReadReply().Bytes, "807");
    EXPECT_TRUE(kept->ClosedWithin(kGenerous));
    EXPECT_GE(Since(start), milliseconds(400));
    EXPECT_EQ(kept->Received(), "");
    EXPECT_TRUE(GaugeBackToZero()) << State().ConnectionCount;
}

TEST_F(THttpConnectionLimitsTest, HeadersGet408AtTheirDeadlineHoweverTheyTrickle) {
    RestartWith(ShortDeadlines());
    struct TCase {
        std::string What, First;
    } cases[] = {
        {"a byte every 100 ms after the request line", "GET / HTTP/1.1\r\n"},
        {"a byte every 100 ms from the first", "G"},
    };
    for (const auto& c : cases) {
        const auto start = TClock::now();
        auto slow = Connect();
        ASSERT_TRUE(slow->Send(c.First)) << c.What;
        // Each byte arrives long before the idle wait would end; only the total counts.
        while (!slow->ClosedWithin(milliseconds(100)) && Since(start) < kGenerous) (void)slow->Send("a");
        EXPECT_GE(Since(start), milliseconds(1200)) << c.What;
        EXPECT_LT(Since(start), kGenerous) << c.What;
        ExpectClosingRefusal(ParseReply(slow->Received()), 408, c.What);
    }
    EXPECT_TRUE(GaugeBackToZero()) << State().ConnectionCount;
}

TEST_F(THttpConnectionLimitsTest, BodiesGet408AfterATimeThatGrowsWithTheirDeclaredLength) {
    RestartWith(ShortDeadlines());
    struct TCase {
        std::size_t Declared, Sent;
        milliseconds Deadline;  // 500 ms + 250 ms per KiB begun
    } cases[] = {{26, 0, milliseconds(750)}, {26, 10, milliseconds(750)}, {4096, 1000, milliseconds(1500)}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.Declared) + " declared, " + std::to_string(c.Sent) + " sent";
        auto slow = Connect();
        const auto start = TClock::now();
        ASSERT_TRUE(slow->Send("POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                               std::to_string(c.Declared) + "\r\n\r\n" + std::string(c.Sent, 'a')))
            << what;
        EXPECT_TRUE(slow->ClosedWithin(kGenerous)) << what;
        EXPECT_GE(Since(start), c.Deadline) << what;
        ExpectClosingRefusal(ParseReply(slow->Received()), 408, what);
    }
    // A body that arrives in time, in pieces, is served.
    auto steady = Connect();
    ASSERT_TRUE(steady->Send("POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\nContent-Length: 26\r\n\r\nUsername=nob"));
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_TRUE(steady->Send("ody&Password=x"));
    EXPECT_EQ(steady->ReadReply().Bytes, "201");
    steady.reset();
    EXPECT_TRUE(GaugeBackToZero()) << State().ConnectionCount;
}

TEST_F(THttpConnectionLimitsTest, DeclaredBodiesAboveTheLimitGet413AtOnce) {
    // Default deadlines: a reply within seconds did not wait for the body.
    for (const std::string length : {"1000000000000", "1048577", "99999999999999999999999999"}) {
        auto client = Connect();
        const auto start = TClock::now();
        ASSERT_TRUE(client->Send("POST /Get_HomePage HTTP/1.1\r\nHost: a\r\nContent-Type: "
                                 "application/x-www-form-urlencoded\r\nContent-Length: " +
                                 length + "\r\n\r\n"));
        THttpReply reply = client->ReadReply(false, kGenerous);
        EXPECT_LT(Since(start), kGenerous) << length;
        ExpectClosingRefusal(reply, 413, length);
        EXPECT_EQ(reply.Bytes, "413 Request Entity Too Large") << length;
        EXPECT_TRUE(client->ClosedWithin(kGenerous)) << length;
    }
    // On a kept-alive connection after a served request as well.
    auto kept = Connect();
    ASSERT_TRUE(kept->Send("GET /App_GetReport HTTP/1.1\r\nHost: a\r\n\r\n"));
    EXPECT_EQ(kept->ReadReply().Bytes, "807");
    ASSERT_TRUE(kept->Send("POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\nContent-Length: 2000000\r\n\r\nUsername="));
    ExpectClosingRefusal(kept->ReadReply(false, kGenerous), 413, "kept alive");
    EXPECT_TRUE(kept->ClosedWithin(kGenerous));
    kept.reset();
    EXPECT_TRUE(GaugeBackToZero()) << State().ConnectionCount;
}

TEST_F(THttpConnectionLimitsTest, OneAddressKeepsEightHeadersInProgressAndCompleteRequestsAlwaysPass) {
    RestartWith(NoDeadlines());
    const std::string attacker = "127.0.0.3";
    const std::string partial = "GET /App_GetReport HTTP/1.1\r\nHost: a\r\n";
    std::vector<std::unique_ptr<TRawConnection>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(Connect(attacker));
        ASSERT_TRUE(held.back()->Send(partial));
    }
    ASSERT_TRUE(WaitUntil([&] { return Server().HeadersInProgress() == 8; })) << Server().HeadersInProgress();

    // The ninth is closed at once, without a reply.
    auto ninth = Connect(attacker);
    ASSERT_TRUE(ninth->Send(partial));
    EXPECT_TRUE(ninth->ClosedWithin(kGenerous));
    EXPECT_EQ(ninth->Received(), "");

    // Complete requests from the same address pass, on new connections and on one that waited silently.
    TFetchOptions fromAttacker;
    fromAttacker.SourceAddress = attacker;
    EXPECT_EQ(FetchWith(Server().Port(), "GET", "/App_GetReport", "", fromAttacker).Bytes, "807");
    auto silent = Connect(attacker);
    EXPECT_EQ(FetchWith(Server().Port(), "POST", "/AuthorizeUser", "Username=nobody&Password=x", fromAttacker).Bytes,
              "201");
    ASSERT_TRUE(silent->Send(partial + "\r\n"));
    EXPECT_EQ(silent->ReadReply().Bytes, "807");

    // Another address has its own count.
    auto other = Connect("127.0.0.4");
    ASSERT_TRUE(other->Send(partial));
    EXPECT_TRUE(WaitUntil([&] { return Server().HeadersInProgress() == 9; })) << Server().HeadersInProgress();

    // One of the eight completes its headers and is answered; its place is free again.
    ASSERT_TRUE(held.front()->Send("\r\n"));
    EXPECT_EQ(held.front()->ReadReply().Bytes, "807");
    EXPECT_TRUE(WaitUntil([&] { return Server().HeadersInProgress() == 8; })) << Server().HeadersInProgress();
    auto next = Connect(attacker);
    ASSERT_TRUE(next->Send(partial));
    EXPECT_TRUE(WaitUntil([&] { return Server().HeadersInProgress() == 9; })) << Server().HeadersInProgress();
    EXPECT_FALSE(next->ClosedWithin(milliseconds(200)));

    held.clear();
    ninth.reset();
    silent.reset();
    other.reset();
    next.reset();
    EXPECT_TRUE(GaugeBackToZero()) << State().ConnectionCount << " " << Server().HeadersInProgress();
}

TEST_F(THttpConnectionLimitsTest, FortySimultaneousSubmissionsFromOneAddressAllSucceed) {
    RestartWith(NoDeadlines());
    // A school behind one NAT address: signed in, the address's cap taken by slow headers meanwhile.
    const std::string school = "127.0.0.5";
    TFetchOptions options;
    options.SourceAddress = school;
    THttpReply signIn = FetchWith(Server().Port(), "POST", "/AuthorizeUser",
                                  FormBody({{"Username", "teacher"}, {"Password", "teacher-pw"}}), options);
    ASSERT_EQ(signIn.Bytes, "Default.htm");
    options.Cookie = SessionCookie(signIn);
    std::vector<std::unique_ptr<TRawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(Connect(school));
        ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\nHost: a\r\n"));
    }
    ASSERT_TRUE(WaitUntil([&] { return Server().HeadersInProgress() == 8; })) << Server().HeadersInProgress();

    const int port = Server().Port();
    std::vector<std::future<THttpReply>> replies;
    for (int i = 0; i < 40; ++i) {
        const std::string body = "selCategory=1&selPeriod=0&txtCreateDate=" + TDate::Today().Short() +
                                 "&txtClassScore-" + std::to_string(ClassId) + "=4";  // on the 1-5 scheme of the seed
        replies.push_back(std::async(std::launch::async, [port, body, options] {
            return FetchWith(port, "POST", "/PostClassMark", body, options);
        }));
    }
    for (auto& reply : replies) EXPECT_EQ(reply.get().Bytes, "800");
    EXPECT_EQ(School.QueryInt("select count(*) from Mark"), 1);
    for (auto& connection : slow) EXPECT_FALSE(connection->ClosedWithin(milliseconds(1)));
    slow.clear();
    EXPECT_TRUE(GaugeBackToZero()) << State().ConnectionCount << " " << Server().HeadersInProgress();
}

TEST_F(THttpConnectionLimitsTest, SlowAndSilentClientsHoldNoRequestThread) {
    // More silent and slow connections than there are request threads, from two addresses.
    std::vector<std::unique_ptr<TRawConnection>> attackers;
    for (int i = 0; i < 25; ++i) attackers.push_back(Connect("127.0.0.6"));
    for (int i = 0; i < 25; ++i) {
        attackers.push_back(Connect("127.0.0.7"));
        (void)attackers.back()->Send("GET / HTTP/1.1\r\nHost: a\r\nX-Slow: ");
    }
    ASSERT_TRUE(WaitUntil([&] { return Server().HeadersInProgress() == 8; })) << Server().HeadersInProgress();
    // Twenty visitors at once, each on a new connection, are all served meanwhile.
    const int port = Server().Port();
    std::vector<std::future<THttpReply>> replies;
    for (int i = 0; i < 20; ++i)
        replies.push_back(std::async(std::launch::async, [port] { return Fetch(port, "GET", "/App_GetReport"); }));
    for (auto& reply : replies) EXPECT_EQ(reply.get().Bytes, "807");
    attackers.clear();
    EXPECT_TRUE(GaugeBackToZero()) << State().ConnectionCount << " " << Server().HeadersInProgress();
}

}  // namespace
}  // namespace orvanta::test
