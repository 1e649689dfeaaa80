// A client connection to the test server that sends exactly the bytes a test gives it, whenever
// the test likes (slowly, never, or malformed), and reads what comes back.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <Poco/Net/StreamSocket.h>

#include "web_server_fixture.h"

namespace orvanta::test {

class TRawConnection {
public:
    // sourceAddress: any of 127.0.0.0/8 to stand for another client; empty: the system's choice.
    explicit TRawConnection(int port, const std::string& sourceAddress = {});

    // False when the server has closed the connection (or reset it).
    [[nodiscard]] bool Send(std::string_view bytes);
    // One reply (headers, and a body of its Content-Length unless it answers a HEAD); Status 0 when
    // none came within the limit or the connection closed first.
    THttpReply ReadReply(bool answersHead = false, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Whether the server closed the connection within the limit; what it sent meanwhile is kept in
    // Received().
    [[nodiscard]] bool ClosedWithin(std::chrono::milliseconds limit);
    const std::string& Received() const { return Received_; }

private:
    // Reads what is there, waiting up to the limit; false at the end of the connection.
    bool ReadSome(std::chrono::milliseconds limit);

    Poco::Net::StreamSocket Socket_;
    std::string Received_;
    bool Closed_ = false;
};

// The reply at the start of bytes (headers, and the rest as its body).
THttpReply ParseReply(const std::string& bytes);

}  // namespace orvanta::test
