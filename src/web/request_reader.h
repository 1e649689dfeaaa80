// One HTTP/1.x request read strictly from the bytes of a connection as they arrive, so that the host
// can receive a request whole before any request thread sees it, and so that every server in front
// of us or behind us agrees on where the request ends.
//
// Refused, with the status to answer: a malformed request line (400), an HTTP version other than 1.0
// or 1.1 (505), a method other than GET, HEAD and POST (501), a header line without a colon or
// starting with a blank (400), a Content-Length that is not a decimal number or that repeats with
// another value (400), Content-Length together with Transfer-Encoding (400), a transfer coding
// other than chunked (501) or one in an HTTP/1.0 request (400), a bad chunk size or chunk end
// (400), a declared or received body above the limit (413), headers above their size or number
// (431). Lines may end in CRLF or a bare LF; empty lines before a request are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

// Thread-safety: a plain value.
struct THttpRequestHead {
    std::string Method;
    std::string Target;
    std::string Version;  // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> Fields;  // in order, values without outer blanks
    long long ContentLength = 0;  // -1: chunked
};

// Thread-safety: belongs to the connection's current owner (one thread at a time).
class TRequestReader {
public:
    enum class TState {
        Waiting,   // no byte of the request yet
        Head,      // the request line and headers are arriving
        Body,      // the headers are in, the body is arriving
        Complete,  // Take() it
        Failed,    // FailStatus() says what to answer
    };

    TRequestReader(std::size_t maxHead, std::size_t maxHeaderFields, std::size_t maxBody)
        : MaxHead_(maxHead), MaxFields_(maxHeaderFields), MaxBody_(maxBody) {}

    // Adds bytes as received and reads as far as they go.
    void Feed(std::string_view bytes);
    TState State() const { return State_; }
    int FailStatus() const { return Status_; }
    // The head, once the state is Body or Complete.
    const THttpRequestHead& Head() const { return Head_; }
    // The method as far as it was read (empty before), for replies to a refused request.
    const std::string& Method() const { return Head_.Method; }
    // The client asked to be told to send its body (Expect: 100-continue, HTTP/1.1, a body to come).
    [[nodiscard]] bool ExpectsContinue() const { return Continue_; }
    // Bytes received and not yet read as part of a request.
    std::size_t Buffered() const { return Buffer_.size(); }

    // The complete request; the reader goes on with the next one from the bytes already received.
    std::pair<THttpRequestHead, std::string> Take();
    // Drops everything (the connection only drains from now on).
    void Clear();

private:
    enum class TChunkPart { Size, Data, DataEnd, Trailer };
    void Advance();
    void ReadHead();
    void ParseHead(std::string_view head);
    void ReadBody();
    void ReadChunks();
    void Fail(int status);

    const std::size_t MaxHead_, MaxFields_, MaxBody_;
    std::string Buffer_;
    std::size_t LineStart_ = 0;  // while in Head: where the line being received starts
    TState State_ = TState::Waiting;
    int Status_ = 0;
    THttpRequestHead Head_;
    std::string Body_;
    bool Continue_ = false;
    TChunkPart Chunk_ = TChunkPart::Size;
    std::size_t ChunkLeft_ = 0;
    std::size_t TrailerBytes_ = 0;
};

}  // namespace orvanta
