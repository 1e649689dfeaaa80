// The request reader on its own: the same verdict whether a request arrives whole or one byte at a
// time, the states a connection passes through, and what it keeps for the next request. (What the
// server answers to each verdict is in http_framing_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/request_reader.h"

namespace orvanta {
namespace {

using TState = TRequestReader::TState;

// Every test uses these three limits. The 40000-byte header line and the Content-Length of 2000000
// in Requests() are above the first and the third of them.
TRequestReader NewReader() { return TRequestReader(32 * 1024, 100, 1024 * 1024); }

const std::vector<std::string>& Requests() {
    // The cases cover bare-LF lines, blank lines before a request, chunk extensions and trailers,
    // broken chunk framing, both length headers together, an unknown version and an unknown
    // method.
    static const std::vector<std::string> requests = {
        "GET / HTTP/1.1\r\nHost: a\r\n\r\n",
        "\r\n\nGET /x?y=1 HTTP/1.0\nHost: a\n\n",
        "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
        "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;e=1\r\nabc\r\n2\nde\n0\r\nT: 1\r\n\r\n",
        "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n0\r\n\r\n",
        "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nG\r\n",
        "POST /p HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
        "POST /p HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n",
        "GET / HTTP/1.1\r\nNo colon\r\n\r\n",
        "GET / HTTP/2.0\r\n\r\n",
        "PATCH / HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nX: " + std::string(40000, 'x') + "\r\n\r\n",
    };
    return requests;
}

TEST(RequestReader, ARequestInPiecesGetsTheVerdictOfTheWholeRequest) {
    for (const std::string& request : Requests()) {
        TRequestReader whole = NewReader();
        whole.Feed(request);
        TRequestReader pieces = NewReader();
        for (char c : request) {
            // Feeding stops at the first verdict, so no byte after it reaches the reader.
            if (pieces.State() == TState::Complete || pieces.State() == TState::Failed) break;
            pieces.Feed(std::string_view(&c, 1));
        }
        ASSERT_EQ(pieces.State(), whole.State()) << request;
        EXPECT_TRUE(whole.State() == TState::Complete || whole.State() == TState::Failed) << request;
        // A failed request must fail with the same status both ways.
        EXPECT_EQ(pieces.FailStatus(), whole.FailStatus()) << request;
        // Only a complete request has a head and a body to compare.
        if (whole.State() != TState::Complete) continue;
        auto [wholeHead, wholeBody] = whole.Take();
        auto [piecesHead, piecesBody] = pieces.Take();
        EXPECT_EQ(piecesHead.Method + " " + piecesHead.Target + " " + piecesHead.Version,
                  wholeHead.Method + " " + wholeHead.Target + " " + wholeHead.Version);
        EXPECT_EQ(piecesHead.Fields, wholeHead.Fields) << request;
        EXPECT_EQ(piecesBody, wholeBody) << request;
    }
}

TEST(RequestReader, StatesFollowTheBytes) {
    TRequestReader reader = NewReader();
    EXPECT_EQ(reader.State(), TState::Waiting);
    reader.Feed("\r\n");  // an empty line before a request is not a request yet
    EXPECT_EQ(reader.State(), TState::Waiting);
    reader.Feed("POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n");
    // The header block is not finished yet.
    EXPECT_EQ(reader.State(), TState::Head);
    // Expect: 100-continue is reported only once the head is complete.
    EXPECT_FALSE(reader.ExpectsContinue());
    reader.Feed("\r\nhel");
    // The blank line moves the reader into Body.
    EXPECT_EQ(reader.State(), TState::Body);
    EXPECT_EQ(reader.Head().ContentLength, 5);
    EXPECT_TRUE(reader.ExpectsContinue());
    // The rest of the body and the next request, sent ahead.
    reader.Feed("loGET /next HTTP/1.1\r\nHost: a\r\n\r\nGET /third");
    // The fifth body byte completes the request; the bytes sent ahead stay buffered.
    ASSERT_EQ(reader.State(), TState::Complete);
    auto [head, body] = reader.Take();
    EXPECT_EQ(head.Target, "/p");
    EXPECT_EQ(body, "hello");
    // After Take, the buffered second request is already complete with no new Feed. The continue
    // flag belonged to the first request only.
    ASSERT_EQ(reader.State(), TState::Complete);
    EXPECT_FALSE(reader.ExpectsContinue());
    EXPECT_EQ(reader.Take().first.Target, "/next");
    EXPECT_EQ(reader.State(), TState::Head);
    // "GET /third" is 10 bytes, and that partial request line leaves the reader in Head.
    EXPECT_EQ(reader.Buffered(), 10u);
}

TEST(RequestReader, FieldsKeepTheirOrderAndLoseTheirOuterBlanks) {
    TRequestReader reader = NewReader();
    reader.Feed("GET / HTTP/1.1\r\nCookie:  a=1 \r\nX-Empty:\r\ncookie:\tb=2\r\n\r\n");
    ASSERT_EQ(reader.State(), TState::Complete);
    const THttpRequestHead head = reader.Take().first;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Cookie", "a=1"}, {"X-Empty", ""}, {"cookie", "b=2"}};
    // Names keep their letter case and repeats stay separate. Leading spaces and the tab are
    // removed, and so is the trailing space.
    EXPECT_EQ(head.Fields, expected);
    // ContentLength is 0 when the header is absent.
    EXPECT_EQ(head.ContentLength, 0);
}

}  // namespace
}  // namespace orvanta
