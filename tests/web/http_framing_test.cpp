// How the host reads a request off the wire: malformed framing, versions and methods it refuses
// (each with its status, the security headers and a closed connection), the forms it accepts
// (chunked bodies, bare line feeds, 100-continue), HEAD, and requests one after another on one
// connection.
#include <gtest/gtest.h>

#include <string>

#include "raw_connection.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

// Upper bound for every read and close wait below, so a server that neither replies nor closes
// fails the case instead of hanging the test.
constexpr auto kReplyLimit = std::chrono::seconds(10);

class THttpFramingTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        School.AddClass(1, 1, "一班");
    }
    // Each call opens a new socket to the running server's port. Refused requests close their
    // connection, so every case needs a fresh one.
    TRawConnection Connect() { return TRawConnection(Server().Port()); }
    // The refusal loop and the HEAD test both check these headers, so they must appear on refusals
    // as well as on served replies.
    static void ExpectSecurityHeaders(const THttpReply& reply, const std::string& what) {
        EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff") << what;
        EXPECT_EQ(reply.Header("x-frame-options"), "SAMEORIGIN") << what;
        EXPECT_EQ(reply.Header("content-security-policy"), "frame-ancestors 'self'") << what;
    }
    // The Connection value is compared case-blind. The cast to unsigned char keeps tolower defined
    // for bytes above 0x7F.
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
};

// A refusal's body starts with its status, as the 413 test shows with "413 Request Entity Too
// Large". Here only the first four bytes are compared with the expected status and a space. The
// chunk size "100001" is hexadecimal for 1048577, one byte above the 1 MiB body cap, so it is
// refused before any data arrives.
TEST_F(THttpFramingTest, MalformedFramingIsRefusedWithItsStatusAndTheConnectionCloses) {
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string signIn = "POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\n" + form;
    const std::string body = "Username=nobody&Password=x";  // 26 bytes
    // What only labels the failure output. Status is checked both against the parsed status line
    // and against the start of the body.
    struct TCase {
        std::string What, Request;
        int Status;
    } cases[] = {
        {"a fourth part in the request line", "GET / HTTP/1.1 x\r\nHost: a\r\n\r\n", 400},
        {"two spaces in the request line", "GET  / HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"a tab for a space", "GET\t/ HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"a control character in the target", "GET /a\x01z HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"a version in lower case", "GET / http/1.1\r\nHost: a\r\n\r\n", 400},
        {"a version that is no number", "GET / HTTP/1.x\r\nHost: a\r\n\r\n", 400},
        {"a header line without a colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", 400},
        {"a blank before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
        {"a folded header line", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", 400},
        {"a bare CR in a value", "GET / HTTP/1.1\r\nHost: a\r\nX-A: 1\r2\r\n\r\n", 400},
        {"a negative length", signIn + "Content-Length: -1\r\n\r\n" + body, 400},
        {"a length that is no number", signIn + "Content-Length: abc\r\n\r\n" + body, 400},
        {"a hexadecimal length", signIn + "Content-Length: 0x1a\r\n\r\n" + body, 400},
        {"a length with a sign", signIn + "Content-Length: +26\r\n\r\n" + body, 400},
        {"an empty length", signIn + "Content-Length:\r\n\r\n" + body, 400},
        {"two different lengths", signIn + "Content-Length: 26\r\nContent-Length: 5\r\n\r\n" + body, 400},
        {"a length and chunked",
         signIn + "Content-Length: 26\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\n" + body + "\r\n0\r\n\r\n", 400},
        {"chunked and a length", signIn + "Transfer-Encoding: chunked\r\nContent-Length: 26\r\n\r\n" + body, 400},
        {"chunked in HTTP/1.0",
         "POST /AuthorizeUser HTTP/1.0\r\n" + form + "Transfer-Encoding: chunked\r\n\r\n1a\r\n" + body + "\r\n0\r\n\r\n",
         400},
        {"a chunk size that is no number", signIn + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + body, 400},
        {"a chunk size with a sign", signIn + "Transfer-Encoding: chunked\r\n\r\n-1a\r\n" + body, 400},
        {"a blank inside the chunk size", signIn + "Transfer-Encoding: chunked\r\n\r\n1 a\r\n" + body, 400},
        {"chunk data without its line end",
         signIn + "Transfer-Encoding: chunked\r\n\r\n5\r\nUsernameXX\r\n0\r\n\r\n", 400},
        {"a trailer line without a colon",
         signIn + "Transfer-Encoding: chunked\r\n\r\n1a\r\n" + body + "\r\n0\r\nTrailer\r\n\r\n", 400},
        {"an unknown transfer coding", signIn + "Transfer-Encoding: gzip\r\n\r\n" + body, 501},
        {"a coding before chunked", signIn + "Transfer-Encoding: gzip, chunked\r\n\r\n" + body, 501},
        {"a chunk above the body limit", signIn + "Transfer-Encoding: chunked\r\n\r\n100001\r\n", 413},
        {"HTTP/9.9", "GET / HTTP/9.9\r\nHost: a\r\n\r\n", 505},
        {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", 505},
        {"HTTP/0.9", "GET / HTTP/0.9\r\n\r\n", 505},
        {"TRACE", "TRACE / HTTP/1.1\r\nHost: a\r\n\r\n", 501},
        {"CONNECT", "CONNECT 127.0.0.1:443 HTTP/1.1\r\nHost: 127.0.0.1:443\r\n\r\n", 501},
        {"PUT", "PUT /Default.htm HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", 501},
        {"DELETE", "DELETE /Default.htm HTTP/1.1\r\nHost: a\r\n\r\n", 501},
        {"OPTIONS", "OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n", 501},
        {"a method in lower case", "get / HTTP/1.1\r\nHost: a\r\n\r\n", 501},
        {"headers above 32 KiB", "GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(33 * 1024, 'b') + "\r\n\r\n", 431},
        {"more than 100 header fields",
         [] {
             // The lambda is called at once so this array element is a plain string.
             std::string request = "GET / HTTP/1.1\r\n";
             // The names X-0 to X-100 give 101 distinct fields with one-byte values. The request
             // stays far below 32 KiB, so only the field count can cause the 431.
             for (int i = 0; i < 101; ++i) request += "X-" + std::to_string(i) + ": 1\r\n";
             return request + "\r\n";
         }(),
         431},
    };
    // Each case gets its own connection because every refusal is expected to close the one it
    // arrived on.
    for (const auto& c : cases) {
        TRawConnection connection = Connect();
        ASSERT_TRUE(connection.Send(c.Request)) << c.What;
        // false means a body follows the headers. The HEAD reads below pass true and get no body.
        THttpReply reply = connection.ReadReply(false, kReplyLimit);
        EXPECT_EQ(reply.Status, c.Status) << c.What;
        // Every status here has three digits, so four bytes cover the code and the space after it,
        // e.g. "400 ".
        EXPECT_EQ(reply.Bytes.substr(0, 4), std::to_string(c.Status) + " ") << c.What;
        // Announcing close is not enough: the check at the end of the loop also waits for the
        // socket to really be dropped.
        EXPECT_EQ(Lower(reply.Header("connection")), "close") << c.What;
        ExpectSecurityHeaders(reply, c.What);
        EXPECT_TRUE(connection.ClosedWithin(kReplyLimit)) << c.What;
    }
    // A refused HEAD gets the headers only.
    TRawConnection head = Connect();
    // The version is refused with 505, but the method is still HEAD, so the refusal must carry no
    // body.
    ASSERT_TRUE(head.Send("HEAD / HTTP/9.9\r\nHost: a\r\n\r\n"));
    THttpReply reply = head.ReadReply(true, kReplyLimit);
    EXPECT_EQ(reply.Status, 505);
    // Received() holds what came after the parsed reply. Empty means no body bytes were sent
    // before the close.
    EXPECT_TRUE(head.ClosedWithin(kReplyLimit));
    EXPECT_EQ(head.Received(), "");
    // Serving goes on.
    EXPECT_EQ(Get("/App_GetReport").Bytes, "807");
}

// The chunked case carries 8 + 8 + 0xA = 26 bytes ("Username", "=nobody&", "Password=x"), the same
// body as the Content-Length cases. Its ";x=1" extension and "X-T: 1" trailer must be passed over
// without effect.
TEST_F(THttpFramingTest, WellFramedRequestsInEveryAllowedFormAreServed) {
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    struct TCase {
        std::string What, Request, Reply;
    } cases[] = {
        {"chunks with an extension and a trailer",
         "POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\n" + form +
             "Transfer-Encoding: chunked\r\n\r\n8\r\nUsername\r\n8;x=1\r\n=nobody&\r\nA\r\nPassword=x\r\n0\r\nX-T: 1\r\n\r\n",
         "201"},
        {"chunked in other letters",
         "POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\n" + form +
             "Transfer-Encoding: Chunked\r\n\r\n1a\r\nUsername=nobody&Password=x\r\n0\r\n\r\n",
         "201"},
        {"the same length twice",
         "POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\n" + form +
             "Content-Length: 26\r\nContent-Length: 26\r\n\r\nUsername=nobody&Password=x",
         "201"},
        {"bare line feeds", "GET /App_GetReport HTTP/1.1\nHost: a\n\n", "807"},
        {"empty lines before the request", "\r\n\r\nGET /App_GetReport HTTP/1.1\r\nHost: a\r\n\r\n", "807"},
        {"HTTP/1.0 without a Host", "GET /App_GetReport HTTP/1.0\r\n\r\n", "807"},
        {"a body with a GET", "GET /App_GetReport HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nx=1", "807"},
    };
    // A new connection per case, so a misread earlier case cannot leave bytes that shift the next
    // reply.
    for (const auto& c : cases) {
        TRawConnection connection = Connect();
        ASSERT_TRUE(connection.Send(c.Request)) << c.What;
        THttpReply reply = connection.ReadReply(false, kReplyLimit);
        EXPECT_EQ(reply.Status, 200) << c.What;
        EXPECT_EQ(reply.Bytes, c.Reply) << c.What;
    }
}

// The client sends only headers and waits. If the server held back its interim reply until the
// body came, this read would run to kReplyLimit without a 100.
TEST_F(THttpFramingTest, ExpectContinueIsAnsweredBeforeTheBody) {
    TRawConnection connection = Connect();
    ASSERT_TRUE(connection.Send("POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\n"
                                "Content-Length: 26\r\n\r\n"));
    THttpReply interim = connection.ReadReply(false, kReplyLimit);
    EXPECT_EQ(interim.Status, 100);
    // The body is sent only after the 100 and is exactly the 26 bytes declared, so the final reply
    // belongs to a complete request.
    ASSERT_TRUE(connection.Send("Username=nobody&Password=x"));
    THttpReply reply = connection.ReadReply(false, kReplyLimit);
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Bytes, "201");
}

// HEAD and GET for the same target go in one write on one kept-alive connection, and their replies
// are read in order. The GET's body size then tells what the HEAD's Content-Length must announce.
TEST_F(THttpFramingTest, HeadAnswersLikeGetWithoutABody) {
    TRawConnection connection = Connect();
    // A page, a stylesheet, a missing file and a handler: both static and dynamic replies must
    // agree between HEAD and GET.
    for (const std::string target : {"/Default.htm", "/style.css", "/nothing.png", "/App_GetReport"}) {
        ASSERT_TRUE(connection.Send("HEAD " + target + " HTTP/1.1\r\nHost: a\r\n\r\nGET " + target +
                                    " HTTP/1.1\r\nHost: a\r\n\r\n"));
        // Reading without a body is essential here. Otherwise the HEAD read would swallow the
        // GET's reply as its body.
        THttpReply head = connection.ReadReply(true, kReplyLimit);
        THttpReply get = connection.ReadReply(false, kReplyLimit);
        EXPECT_EQ(head.Status, 200) << target;
        EXPECT_EQ(get.Status, 200) << target;
        EXPECT_EQ(head.Bytes, "") << target;
        EXPECT_FALSE(get.Bytes.empty()) << target;
        // HEAD announces the length GET would send, not zero.
        EXPECT_EQ(head.Header("content-length"), std::to_string(get.Bytes.size())) << target;
        EXPECT_EQ(head.Header("content-type"), get.Header("content-type")) << target;
        ExpectSecurityHeaders(head, target);
    }
    // A redirect as well; the not-found page keeps its 200 (checked above with /nothing.png).
    ASSERT_TRUE(connection.Send("HEAD /ClassMark.htm HTTP/1.1\r\nHost: a\r\n\r\n"));
    // Without a session cookie, ClassMark.htm redirects to the sign-in page. The HEAD still gets
    // the Location header.
    THttpReply redirect = connection.ReadReply(true, kReplyLimit);
    EXPECT_EQ(redirect.Status, 302);
    EXPECT_EQ(redirect.Header("location"), "Login.htm");
}

TEST_F(THttpFramingTest, KeepAliveServesRequestsOneAfterAnotherAndSentAhead) {
    TRawConnection connection = Connect();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(connection.Send("GET /App_GetReport HTTP/1.1\r\nHost: a\r\n\r\n"));
        THttpReply reply = connection.ReadReply(false, kReplyLimit);
        EXPECT_EQ(reply.Bytes, "807") << i;
        // Every reply must leave the connection open, or the next iteration's Send would fail.
        EXPECT_NE(Lower(reply.Header("connection")), "close") << i;
    }
    // Two requests in one write, the second a form post: two replies in order.
    ASSERT_TRUE(connection.Send("GET /App_GetReport HTTP/1.1\r\nHost: a\r\n\r\n"
                                "POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\nContent-Length: 26\r\n\r\n"
                                "Username=nobody&Password=x"));
    // Replies come back in request order, even when the second request is a form post sent in the
    // same write as the first.
    EXPECT_EQ(connection.ReadReply(false, kReplyLimit).Bytes, "807");
    EXPECT_EQ(connection.ReadReply(false, kReplyLimit).Bytes, "201");
    // The client's "close" ends it after the reply.
    ASSERT_TRUE(connection.Send("GET /App_GetReport HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
    THttpReply last = connection.ReadReply(false, kReplyLimit);
    EXPECT_EQ(last.Bytes, "807");
    EXPECT_EQ(Lower(last.Header("connection")), "close");
    // The server must close the socket after answering a client that asked to close.
    EXPECT_TRUE(connection.ClosedWithin(kReplyLimit));
    // Polled because the server's count may drop only after the client already sees the close.
    EXPECT_TRUE(WaitUntil([&] { return State().ConnectionCount == 0; })) << State().ConnectionCount;
}

}  // namespace
}  // namespace orvanta::test
