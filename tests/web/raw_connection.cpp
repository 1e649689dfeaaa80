/*
 * Gives tests byte-level control of one TCP connection to the test server on 127.0.0.1. Send
 * writes every byte it is given. ReadSome appends whatever arrives to Received_, and it sets
 * Closed_ for good on end of stream or a socket error. ReadReply and ClosedWithin call ReadSome in
 * a loop until their own deadline passes. Received_ is the state they share: ReadReply cuts one
 * reply off its front and leaves any later bytes for the next call, while ClosedWithin only
 * appends. ParseReply turns a header block into a THttpReply with lowercased header names, the
 * status number and every Set-Cookie value in order.
 */
#include "raw_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketImpl.h>

namespace orvanta::test {

namespace {

std::string Lower(std::string text) {
    // Each byte goes through unsigned char first, so bytes above 0x7F never reach std::tolower as
    // negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

THttpReply ParseReply(const std::string& bytes) {
    THttpReply reply;
    std::size_t end = bytes.find("\r\n\r\n");
    // With no blank line ending the headers, or text that does not start with "HTTP/1.", the
    // result is a default-constructed reply with no status, headers or body filled in.
    if (end == std::string::npos || bytes.rfind("HTTP/1.", 0) != 0) return reply;
    std::size_t lineEnd = bytes.find("\r\n");
    std::string statusLine = bytes.substr(0, lineEnd);
    std::size_t space = statusLine.find(' ');
    // atoi reads the digits after the first space and stops at the next non-digit, so "HTTP/1.1
    // 302 Found" gives 302.
    if (space != std::string::npos) reply.Status = std::atoi(statusLine.c_str() + space + 1);
    // Header lines run from just after the status line up to the blank line. The CRLF at end
    // guarantees that next is never past end, so the last step sets start to end + 2 and the loop
    // stops.
    for (std::size_t start = lineEnd + 2; start < end;) {
        std::size_t next = bytes.find("\r\n", start);
        std::string line = bytes.substr(start, next - start);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = Lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            // Only leading spaces are cut; tabs and trailing blanks stay in the value.
            value.erase(0, value.find_first_not_of(' '));
            // A repeated header name overwrites the earlier value in Headers, while SetCookies
            // keeps every Set-Cookie value in arrival order.
            reply.Headers[name] = value;
            if (name == "set-cookie") reply.SetCookies.push_back(value);
        }
        start = next + 2;
    }
    // Everything after the blank line becomes the body; ReadReply replaces this with a slice
    // bounded by Content-Length.
    reply.Bytes = bytes.substr(end + 4);
    return reply;
}

TRawConnection::TRawConnection(int port, const std::string& sourceAddress)
    : Socket_(Poco::Net::SocketAddress::IPv4) {
    // The source address is bound with port 0 before connect, so the system picks a free port and
    // the server sees that address as the peer.
    if (!sourceAddress.empty()) Socket_.impl()->bind(Poco::Net::SocketAddress(sourceAddress, 0), false);
    Socket_.connect(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
}

bool TRawConnection::Send(std::string_view bytes) {
    try {
        while (!bytes.empty()) {
            // sendBytes may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL makes a
            // write to a closed peer fail with a return value or an exception instead of raising
            // SIGPIPE, and both become false here.
            int sent = Socket_.sendBytes(bytes.data(), static_cast<int>(bytes.size()), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool TRawConnection::ReadSome(std::chrono::milliseconds limit) {
    if (Closed_) return false;
    char buffer[16384];
    try {
        // Poco::Timespan counts microseconds. A limit of 0 or less becomes 1 ms, so no zero
        // timeout reaches the socket, where zero would mean wait without end.
        Socket_.setReceiveTimeout(Poco::Timespan(std::max<long long>(1, limit.count()) * 1000));
        int got = Socket_.receiveBytes(buffer, sizeof buffer);
        // Zero bytes means the peer closed in order. After this, every later call returns false at
        // once.
        if (got <= 0) {
            Closed_ = true;
            return false;
        }
        Received_.append(buffer, static_cast<std::size_t>(got));
    } catch (const Poco::TimeoutException&) {
    } catch (const Poco::Exception&) {
        Closed_ = true;  // reset
        return false;
    }
    // A timeout also ends here with true and nothing appended, so callers check their own deadline
    // again instead of treating the timeout as a close.
    return true;
}

THttpReply TRawConnection::ReadReply(bool answersHead, std::chrono::milliseconds limit) {
    // One deadline covers both waits, the one for the headers and the one for the body.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    std::size_t end;
    while ((end = Received_.find("\r\n\r\n")) == std::string::npos) {
        // If the headers do not complete in time, or the connection closes first, an empty reply
        // comes back and Received_ is left untouched.
        if (left().count() <= 0 || !ReadSome(left())) return {};
    }
    THttpReply reply = ParseReply(Received_.substr(0, end + 4));
    std::size_t length = 0;
    // A HEAD answer carries Content-Length but no body, so its length stays 0. A reply without
    // Content-Length also takes no body here.
    if (!answersHead && !reply.Header("content-length").empty())
        length = static_cast<std::size_t>(std::stoull(reply.Header("content-length")));
    while (Received_.size() < end + 4 + length) {
        // This uses break rather than return, so a body cut short still yields the status, the
        // headers and the bytes that did arrive.
        if (left().count() <= 0 || !ReadSome(left())) break;
    }
    // Example: the blank line at 36, a length of 5 and 50 bytes buffered give a body of bytes 40
    // to 44, and bytes 45 to 49 stay for the next reply.
    reply.Bytes = Received_.substr(end + 4, length);
    Received_.erase(0, std::min(Received_.size(), end + 4 + length));
    return reply;
}

bool TRawConnection::ClosedWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // ReadSome's result is ignored; only Closed_ or the deadline ends the loop, and data that
    // arrives meanwhile piles up in Received_.
    while (!Closed_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        ReadSome(left);
    }
    return true;
}

}  // namespace orvanta::test
