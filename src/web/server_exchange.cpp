/*
 * Builds replies on a connection's socket for requests that arrived whole. Each reply path (send()
 * then Finish(), sendBuffer, sendFile, redirect) fixes the content length and turns off chunked
 * encoding before HeaderText serialises the headers. SendAll then pushes the bytes out, stops at
 * the first failed write and sets Broken_ instead of throwing. A HEAD reply keeps the headers,
 * including the GET length, and drops the body. TServerRequest copies the parsed head into the
 * library's request and serves the body from memory.
 */
#include "web/server_exchange.h"

#include <sys/socket.h>

#include <fstream>

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Timestamp.h>

namespace orvanta {

namespace {

// Replies up to this size go out in one write with their headers.
constexpr std::size_t kWriteChunk = 64 * 1024;

// Uses the library's own writer, which ends with the blank line that separates headers from body.
std::string HeaderText(const Poco::Net::HTTPResponse& response) {
    std::ostringstream out;
    response.write(out);
    return out.str();
}

}  // namespace

void SetSecurityHeaders(Poco::Net::HTTPResponse& response) {
    response.set("X-Content-Type-Options", "nosniff");
    response.set("X-Frame-Options", "SAMEORIGIN");
    response.set("Content-Security-Policy", "frame-ancestors 'self'");
}

// The reply starts as HTTP_OK and is then given the real status, so the reason phrase comes from
// the library's table. For example, 503 gives the body "503 Service Unavailable" and a
// Content-Length of 23, which the header keeps even when HEAD drops the body.
std::string RefusalBytes(int status, const std::string& serverName, bool headRequest) {
    Poco::Net::HTTPResponse reply(Poco::Net::HTTPMessage::HTTP_1_1, Poco::Net::HTTPResponse::HTTP_OK);
    reply.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
    reply.setDate(Poco::Timestamp());
    if (!serverName.empty()) reply.set("Server", serverName);
    SetSecurityHeaders(reply);
    reply.setKeepAlive(false);
    reply.setContentType("text/html;charset=GB2312");
    std::string body = std::to_string(status) + " " + reply.getReason();
    reply.setContentLength(static_cast<std::streamsize>(body.size()));
    std::string text = HeaderText(reply);
    if (!headRequest) text += body;
    return text;
}

// ---------------------------------------------------------------------------------------------

void TServerResponse::SendAll(const char* data, std::size_t length) {
    if (Broken_) return;
    try {
        while (length > 0) {
            // Each send offers at most kWriteChunk bytes, so the int cast cannot overflow. A short
            // write only advances data and loops.
            int chunk = static_cast<int>(std::min(length, kWriteChunk));
            int written = Socket_.sendBytes(data, chunk, MSG_NOSIGNAL);
            // A zero or negative count is taken as a dead connection; every later call on this
            // response returns at once.
            if (written <= 0) {
                Broken_ = true;
                return;
            }
            data += written;
            length -= static_cast<std::size_t>(written);
        }
    } catch (const Poco::Exception&) {
        Broken_ = true;
    }
}

void TServerResponse::Write(const char* body, std::size_t length) {
    Sent_ = true;
    // Headers are serialised first, so length and encoding must already be set when Write is
    // called.
    std::string text = HeaderText(*this);
    // HEAD drops the body while the Content-Length header keeps the GET value.
    if (HeadRequest_) length = 0;
    // A body of up to 64 KiB rides along with the headers in one send. A larger one goes in a
    // second send straight from the caller's buffer, without a copy.
    if (length <= kWriteChunk) {
        text.append(body, length);
        length = 0;
    }
    SendAll(text.data(), text.size());
    SendAll(body, length);
}

// Does not set Sent_, since the real reply still follows.
void TServerResponse::sendContinue() {
    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    SendAll(kContinue, sizeof kContinue - 1);
}

// Nothing reaches the socket until Finish(), which needs the whole body to state its length.
std::ostream& TServerResponse::send() {
    Sent_ = true;
    if (!Collected_) Collected_ = std::make_unique<std::ostringstream>();
    return *Collected_;
}

void TServerResponse::Finish() {
    // Does nothing when send() was never called, for example after sendBuffer or sendFile.
    if (!Collected_) return;
    std::string body = Collected_->str();
    // Released first, so a second Finish sends nothing.
    Collected_.reset();
    setChunkedTransferEncoding(false);
    setContentLength(static_cast<std::streamsize>(body.size()));
    Write(body.data(), body.size());
}

void TServerResponse::sendBuffer(const void* buffer, std::size_t length) {
    setContentLength(static_cast<std::streamsize>(length));
    setChunkedTransferEncoding(false);
    Write(static_cast<const char*>(buffer), length);
}

void TServerResponse::sendFile(const std::string& path, const std::string& mediaType) {
    Poco::File file(path);
    // A missing or unopenable file throws before Sent_ is set, so the caller can still answer with
    // an error.
    const Poco::Timestamp modified = file.getLastModified();
    const Poco::File::FileSize length = file.getSize();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Poco::OpenFileException(path);
    set("Last-Modified", Poco::DateTimeFormatter::format(modified, Poco::DateTimeFormat::HTTP_FORMAT));
    setContentLength64(static_cast<Poco::Int64>(length));
    setContentType(mediaType);
    setChunkedTransferEncoding(false);
    Sent_ = true;
    std::string text = HeaderText(*this);
    if (!HeadRequest_) {
        Poco::File::FileSize copied = 0;
        std::string buffer(kWriteChunk, '\0');
        // The loop also runs for a last partial read, when read fails but gcount is positive. Text
        // is flushed each time it reaches 64 KiB. For example, a 100 KiB file goes as headers plus
        // 64 KiB in one write, then 36 KiB at the end.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
            auto got = static_cast<std::size_t>(in.gcount());
            copied += got;
            text.append(buffer, 0, got);
            if (text.size() >= kWriteChunk) {
                SendAll(text.data(), text.size());
                text.clear();
            }
        }
        // A file that changed while it was sent does not match the length announced.
        if (copied != length) Broken_ = true;
    }
    // Sends the remainder; for HEAD this is the headers alone.
    SendAll(text.data(), text.size());
}

void TServerResponse::redirect(const std::string& uri, HTTPStatus status) {
    setContentLength(0);
    setChunkedTransferEncoding(false);
    setStatusAndReason(status);
    set("Location", uri);
    Write(nullptr, 0);
}

// Sets only status and header; the handler still has to send the reply.
void TServerResponse::requireAuthentication(const std::string& realm) {
    setStatusAndReason(HTTP_UNAUTHORIZED);
    set("WWW-Authenticate", "Basic realm=\"" + realm + "\"");
}

// ---------------------------------------------------------------------------------------------

TServerRequest::TServerRequest(THttpRequestHead head, std::string body, const Poco::Net::SocketAddress& client,
                               const Poco::Net::SocketAddress& server, const Poco::Net::HTTPServerParams& params,
                               TServerResponse& response)
    : Body_(std::move(body)), Client_(client), Server_(server), Params_(params), Response_(response) {
    setMethod(head.Method);
    setURI(head.Target);
    setVersion(head.Version);
    // Fields are added in order, so repeated header names stay separate entries.
    for (auto& [name, value] : head.Fields) add(name, value);
}

}  // namespace orvanta
