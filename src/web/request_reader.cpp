/*
 * Incremental HTTP/1.x request parser fed with a connection's bytes. Feed appends to Buffer_, and
 * Advance moves the state from Waiting to Head, Body and Complete; Fail makes Failed a dead end
 * that keeps a status and drops the buffered data. ReadHead finds the empty line that ends the
 * head and passes the head to ParseHead, which checks the request line and fields and picks the
 * framing. ReadBody then takes a fixed-length body, or ReadChunks steps through size, data,
 * data-end and trailer parts. A Complete request must be taken with Take, which resets per-request
 * state and at once parses any pipelined bytes already buffered.
 */
#include "web/request_reader.h"

#include <algorithm>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

constexpr int kBadRequest = 400;
constexpr int kTooLarge = 413;
constexpr int kHeadersTooLarge = 431;
constexpr int kNotImplemented = 501;
constexpr int kVersionNotSupported = 505;

// A chunk-size line longer than this is not a client's.
constexpr std::size_t kMaxChunkLine = 1024;

// Letters, digits and the listed punctuation are the only characters a method or field name may
// contain.
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a non-hex character; the digit loop in ReadChunks stops on it.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Control characters other than a tab have no place in a field value (a CR there would let the
// value end a line for some other reader).
bool IsFieldValue(std::string_view value) {
    // E.g. "a\tb" passes, while "a\rb" and a DEL byte fail; bytes from 0x80 up pass, so UTF-8
    // values are kept.
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

// The line without its ending (CRLF or LF); false when a CR stands anywhere else in it.
bool CutLine(std::string_view line, std::string_view& content) {
    // Only one trailing CR is removed, so a line read as "GET\r\r" keeps a CR and is refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return false;
    content = line;
    return true;
}

// "name: value" as a header or trailer line; false for anything else.
bool SplitField(std::string_view line, std::string_view& name, std::string_view& value) {
    if (line.empty() || IsBlank(line.front())) return false;  // folded lines are refused too
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    name = line.substr(0, colon);
    value = TrimBlanks(line.substr(colon + 1));
    // A blank before the colon, as in "Host :", makes the name fail IsToken.
    return IsToken(name) && IsFieldValue(value);
}

// A decimal length; saturates instead of overflowing (any such length is above every limit).
bool ParseLength(std::string_view text, unsigned long long& length) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return false;
    // Below the cap, length*10+9 stays under 2^64 and cannot wrap; once the cap is reached the
    // loop stops, and a 30-digit value ends as 2^62, to be compared with MaxBody_ later.
    constexpr unsigned long long kSaturated = 1ULL << 62;
    length = 0;
    for (char c : text) {
        length = length * 10 + static_cast<unsigned>(c - '0');
        if (length >= kSaturated) {
            length = kSaturated;
            break;
        }
    }
    return true;
}

}  // namespace

void TRequestReader::Feed(std::string_view bytes) {
    // After a failure new bytes are discarded, so a draining connection does not grow Buffer_.
    if (State_ == TState::Failed) return;
    Buffer_.append(bytes);
    Advance();
}

void TRequestReader::Advance() {
    // Both steps run in one call, so a head and body arriving in the same Feed are read together;
    // ReadHead may leave the state at Head, Body or Failed.
    if (State_ == TState::Waiting || State_ == TState::Head) ReadHead();
    if (State_ == TState::Body) ReadBody();
}

void TRequestReader::Fail(int status) {
    State_ = TState::Failed;
    Status_ = status;
    Buffer_.clear();
    Body_.clear();
}

void TRequestReader::ReadHead() {
    if (State_ == TState::Waiting) {
        // Empty lines a client may leave after a previous request.
        std::size_t skip = 0;
        // Strips leading LF or CRLF pairs; e.g. "\r\n\nGET" loses its first three bytes.
        while (skip < Buffer_.size()) {
            if (Buffer_[skip] == '\n') {
                ++skip;
            } else if (Buffer_.compare(skip, 2, "\r\n") == 0) {
                skip += 2;
            } else {
                break;
            }
        }
        Buffer_.erase(0, skip);
        // A lone CR may be the first half of a CRLF still arriving, so the reader waits rather
        // than start a head with it.
        if (Buffer_.empty() || Buffer_ == "\r") return;
        State_ = TState::Head;
        LineStart_ = 0;
    }
    // Only the line still arriving is scanned again, so a head sent byte by byte costs its length.
    std::size_t end = std::string::npos;
    // LineStart_ persists across Feed calls, so each newline is examined once; an empty line (LF
    // alone or CR LF) ends the head. E.g. "GET / HTTP/1.1\r\n\r\n" gives end = 18.
    for (std::size_t newline; (newline = Buffer_.find('\n', LineStart_)) != std::string::npos;) {
        std::size_t length = newline - LineStart_;
        bool empty = length == 0 || (length == 1 && Buffer_[LineStart_] == '\r');
        LineStart_ = newline + 1;
        if (empty) {
            end = LineStart_;
            break;
        }
    }
    if (end == std::string::npos) {
        // Until the head is complete, the whole buffer counts toward MaxHead_, so a head without
        // an end stops growing at that size.
        if (Buffer_.size() > MaxHead_) Fail(kHeadersTooLarge);
        return;
    }
    // Only the head itself is measured here; body bytes already buffered after it do not count.
    if (end > MaxHead_) return Fail(kHeadersTooLarge);
    std::string head = Buffer_.substr(0, end);
    Buffer_.erase(0, end);
    ParseHead(head);
}

void TRequestReader::ParseHead(std::string_view head) {
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        std::size_t newline = head.find('\n');
        // ReadHead always cuts the head just after a newline, so this holds only for a head passed
        // in some other way.
        if (newline == std::string_view::npos) return Fail(kBadRequest);  // the head ends with a line end
        std::string_view line;
        if (!CutLine(head.substr(0, newline), line)) return Fail(kBadRequest);
        if (line.find('\0') != std::string_view::npos) return Fail(kBadRequest);
        // ReadHead stops at the first empty line, so the only empty line is the final one, and
        // lines ends up as the request line plus the fields.
        if (!line.empty()) lines.push_back(line);
        head.remove_prefix(newline + 1);
    }
    if (lines.empty()) return Fail(kBadRequest);

    // method SP target SP version, nothing more and nothing less.
    std::string_view requestLine = lines.front();
    std::size_t first = requestLine.find(' ');
    std::size_t second = first == std::string_view::npos ? first : requestLine.find(' ', first + 1);
    // Exactly two spaces: "GET /a b HTTP/1.1" and "GET  / HTTP/1.1" both have a third and fail
    // here.
    if (second == std::string_view::npos || requestLine.find(' ', second + 1) != std::string_view::npos)
        return Fail(kBadRequest);
    std::string_view method = requestLine.substr(0, first);
    std::string_view target = requestLine.substr(first + 1, second - first - 1);
    std::string_view version = requestLine.substr(second + 1);
    if (!IsToken(method)) return Fail(kBadRequest);
    // The method is stored before the later checks so that Method() can shape the reply to a 505
    // or 501.
    Head_.Method = std::string(method);
    if (target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7F;
        }))
        return Fail(kBadRequest);
    // Syntax is checked before support, so "HTTP/2.0" gets 505 while "HTTP/1.10" gets 400.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !IsDigit(version[5]) || version[6] != '.' ||
        !IsDigit(version[7]))
        return Fail(kBadRequest);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return Fail(kVersionNotSupported);
    if (method != "GET" && method != "HEAD" && method != "POST") return Fail(kNotImplemented);
    Head_.Target = std::string(target);
    Head_.Version = std::string(version);

    // lines holds at least the request line here, so the subtraction cannot wrap.
    if (lines.size() - 1 > MaxFields_) return Fail(kHeadersTooLarge);
    bool hasLength = false, chunked = false, hasCoding = false, expectContinue = false;
    unsigned long long length = 0;
    std::vector<std::string_view> codings;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view name, value;
        if (!SplitField(lines[i], name, value)) return Fail(kBadRequest);
        std::string lowered = LowerAscii(name);
        if (lowered == "content-length") {
            unsigned long long parsed = 0;
            // A repeated Content-Length with the same value is accepted; a different value is
            // refused with 400.
            if (!ParseLength(value, parsed) || (hasLength && parsed != length)) return Fail(kBadRequest);
            hasLength = true;
            length = parsed;
        } else if (lowered == "transfer-encoding") {
            hasCoding = true;
            // Codings from every Transfer-Encoding field accumulate. The loop runs through start
            // == size, so a trailing comma adds an empty coding: "gzip, chunked" gives {gzip,
            // chunked} (501), and "chunked," gives {chunked, ""} (400).
            for (std::size_t start = 0; start <= value.size();) {
                std::size_t comma = std::min(value.find(',', start), value.size());
                codings.push_back(TrimBlanks(value.substr(start, comma - start)));
                start = comma + 1;
            }
        } else if (lowered == "expect") {
            // The last Expect field decides, and any value other than 100-continue clears the
            // flag.
            expectContinue = LowerAscii(value) == "100-continue";
        }
        // Every field is kept, framing fields included, in arrival order and with its original
        // name case.
        Head_.Fields.emplace_back(std::string(name), std::string(value));
    }
    if (hasCoding) {
        // Two framings would let two readers of this request disagree on where it ends.
        if (hasLength || Head_.Version == "HTTP/1.0") return Fail(kBadRequest);
        if (std::any_of(codings.begin(), codings.end(), [](std::string_view c) { return c.empty(); }))
            return Fail(kBadRequest);
        if (codings.size() != 1 || LowerAscii(codings.front()) != "chunked") return Fail(kNotImplemented);
        chunked = true;
    }
    if (hasLength && length > MaxBody_) return Fail(kTooLarge);
    // -1 sends ReadBody to ReadChunks; a request with neither header gets length 0 and completes
    // at once.
    Head_.ContentLength = chunked ? -1 : static_cast<long long>(length);
    // No continue prompt for HTTP/1.0 or a declared empty body; a chunked body (-1) qualifies.
    Continue_ = expectContinue && Head_.Version == "HTTP/1.1" && Head_.ContentLength != 0;
    // Chunk state is set here for each request, since Take does not reset it.
    Chunk_ = TChunkPart::Size;
    ChunkLeft_ = 0;
    TrailerBytes_ = 0;
    State_ = TState::Body;
}

void TRequestReader::ReadBody() {
    if (Head_.ContentLength < 0) return ReadChunks();
    auto length = static_cast<std::size_t>(Head_.ContentLength);
    // Waits until the whole declared body is buffered; bytes beyond it stay in Buffer_ for the
    // next request.
    if (Buffer_.size() < length) return;
    Body_ = Buffer_.substr(0, length);
    Buffer_.erase(0, length);
    State_ = TState::Complete;
}

void TRequestReader::ReadChunks() {
    for (;;) {
        switch (Chunk_) {
            case TChunkPart::Size: {
                std::size_t newline = Buffer_.find('\n');
                if (newline == std::string::npos) {
                    // Without a newline yet, the partial size line is held to kMaxChunkLine bytes.
                    if (Buffer_.size() > kMaxChunkLine) Fail(kBadRequest);
                    return;
                }
                std::string_view line;
                if (newline > kMaxChunkLine || !CutLine(std::string_view(Buffer_).substr(0, newline), line))
                    return Fail(kBadRequest);
                // chunk-size [ BWS ";" extension ]: hex digits, nothing else before the extension.
                std::size_t digits = 0;
                unsigned long long size = 0;
                while (digits < line.size() && HexValue(line[digits]) >= 0) {
                    size = size * 16 + static_cast<unsigned>(HexValue(line[digits]));
                    // A 16th hex digit, even a leading zero, is refused; 15 digits keep size below
                    // 2^60.
                    if (++digits > 15) return Fail(kBadRequest);
                }
                std::string_view rest = line.substr(digits);
                while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
                // E.g. "1a;name=val" gives size 26 and ignores the extension, while "1a x" and a
                // line of only ";" fail.
                if (digits == 0 || (!rest.empty() && (rest.front() != ';' || !IsFieldValue(rest))))
                    return Fail(kBadRequest);
                Buffer_.erase(0, newline + 1);
                // The zero-size chunk is the last one; trailer lines follow until an empty line.
                if (size == 0) {
                    Chunk_ = TChunkPart::Trailer;
                } else {
                    // Compared as the room left under MaxBody_; Body_ never grows past MaxBody_,
                    // so the subtraction cannot wrap.
                    if (size > MaxBody_ - Body_.size()) return Fail(kTooLarge);
                    ChunkLeft_ = static_cast<std::size_t>(size);
                    Chunk_ = TChunkPart::Data;
                }
                break;
            }
            case TChunkPart::Data: {
                std::size_t take = std::min(ChunkLeft_, Buffer_.size());
                Body_.append(Buffer_, 0, take);
                Buffer_.erase(0, take);
                ChunkLeft_ -= take;
                // Partial data is moved into Body_ as it arrives, so Buffer_ stays small for a
                // large chunk.
                if (ChunkLeft_ > 0) return;
                Chunk_ = TChunkPart::DataEnd;
                break;
            }
            case TChunkPart::DataEnd:
                if (Buffer_.empty()) return;
                // Chunk data must be followed by CRLF or a bare LF; a lone CR waits for the byte
                // after it.
                if (Buffer_[0] == '\n') {
                    Buffer_.erase(0, 1);
                } else if (Buffer_[0] == '\r') {
                    if (Buffer_.size() < 2) return;
                    if (Buffer_[1] != '\n') return Fail(kBadRequest);
                    Buffer_.erase(0, 2);
                } else {
                    return Fail(kBadRequest);
                }
                Chunk_ = TChunkPart::Size;
                break;
            case TChunkPart::Trailer: {
                // Trailer fields are read for their framing only; the handlers never see them.
                std::size_t newline = Buffer_.find('\n');
                if (newline == std::string::npos) {
                    // TrailerBytes_ counts the whole trailer section, its empty closing line
                    // included, against the same MaxHead_ as the head.
                    if (TrailerBytes_ + Buffer_.size() > MaxHead_) Fail(kHeadersTooLarge);
                    return;
                }
                TrailerBytes_ += newline + 1;
                if (TrailerBytes_ > MaxHead_) return Fail(kHeadersTooLarge);
                std::string_view line, name, value;
                if (!CutLine(std::string_view(Buffer_).substr(0, newline), line)) return Fail(kBadRequest);
                // The empty closing line is not a field, so it skips SplitField.
                if (!line.empty() && !SplitField(line, name, value)) return Fail(kBadRequest);
                Buffer_.erase(0, newline + 1);
                if (line.empty()) {
                    State_ = TState::Complete;
                    return;
                }
                break;
            }
        }
    }
}

std::pair<THttpRequestHead, std::string> TRequestReader::Take() {
    // Head_ and Body_ are reset after the move because a moved-from object has unspecified
    // contents.
    std::pair<THttpRequestHead, std::string> request(std::move(Head_), std::move(Body_));
    Head_ = {};
    Body_.clear();
    Continue_ = false;
    State_ = TState::Waiting;
    // Pipelined bytes already in Buffer_ are parsed here, so State() may already be Body, Complete
    // or Failed when Take returns.
    Advance();
    return request;
}

void TRequestReader::Clear() {
    Buffer_.clear();
    // shrink_to_fit asks to release the memory of a connection that only drains from now on;
    // State_ is left unchanged.
    Buffer_.shrink_to_fit();
    Body_.clear();
    Body_.shrink_to_fit();
}

}  // namespace orvanta
