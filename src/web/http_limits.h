// How long and how much the HTTP host waits for a client before it gives up on the connection. A
// client gets a reply only once its whole request has arrived; until then it holds no request
// thread, only its socket and what it has sent, and these limits bound both.
#pragma once

#include <chrono>
#include <cstddef>

#include "web/request_decoder.h"

namespace orvanta {

// Thread-safety: a plain value; the host copies it when it starts listening.
struct THttpLimits {
    using TMs = std::chrono::milliseconds;

    // From the moment a new connection (or a kept-alive one after its reply) waits for a request:
    // until its first byte, and until the end of its request line and headers. Silence ends the
    // connection without a reply; headers that are late get a 408.
    TMs IdleTimeout{5000};
    TMs HeadTimeout{10000};
    // From the end of the headers until the end of the body: a floor plus a time per unit of the
    // declared length (a chunked body is allowed the time of the largest one). Late: 408.
    TMs BodyTimeoutFloor{10000};
    TMs BodyTimeoutPerUnit{1000};
    std::size_t BodyTimeoutUnit = 64 * 1024;
    // A reply the client does not read for this long ends its connection.
    TMs SendTimeout{10000};
    // How long a refused request's connection is drained before it closes, so that the client
    // reads the refusal instead of a reset while it is still sending.
    TMs LingerTimeout{2000};
    std::size_t LingerBytes = 8 * kMaxRequestBody;

    // Connections of one client address that have started a request whose line and headers are not
    // complete yet. One more is closed at once. Complete requests are never refused for their number
    // (a school's NAT sends many from one address), nor are connections that have not sent a byte.
    int MaxHeadersInProgressPerAddress = 8;
    // Open connections of every kind together; one more is closed at once. Stays well below the
    // process's file limit.
    int MaxOpenConnections = 512;
    // Request threads, and complete requests that may wait for one (more get a 503).
    int RequestThreads = 20;
    int MaxQueuedRequests = 200;

    std::size_t MaxBody = kMaxRequestBody;
    std::size_t MaxHead = 32 * 1024;
    std::size_t MaxHeaderFields = 100;

    // The time a body of the declared length may take (declared < 0: chunked, as long as MaxBody).
    [[nodiscard]] TMs BodyTimeout(long long declared) const {
        std::size_t length = declared < 0 ? MaxBody : static_cast<std::size_t>(declared);
        std::size_t units = BodyTimeoutUnit == 0 ? 0 : (length + BodyTimeoutUnit - 1) / BodyTimeoutUnit;
        return BodyTimeoutFloor + BodyTimeoutPerUnit * static_cast<long long>(units);
    }
};

}  // namespace orvanta
