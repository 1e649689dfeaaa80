// The connections of the HTTP host. One receiving thread accepts every connection and reads its
// requests (web/request_reader.h) as the bytes come, holding each only until the request is whole;
// then one of the request threads runs the handler on it and writes the reply, and a kept-alive
// connection goes back to the receiving thread to wait for its next request (unless that request is
// there whole within a moment, see kNextRequestWait). A client that is slow,
// silent or malformed therefore costs its socket and what it has sent, never a request thread, and
// the limits (web/http_limits.h) end it: deadlines for the first byte, the headers and the body, and
// a cap on the connections of one address whose headers are still arriving.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/PollSet.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "base/thread_annotations.h"
#include "web/connection_counter.h"
#include "web/http_limits.h"

namespace Poco::Net {
class HTTPServerRequest;
class HTTPServerResponse;
}  // namespace Poco::Net

namespace orvanta {

// Thread-safety: Start, RequestStop and Join are called by one controlling thread, in that order.
// The receiving thread alone owns the connections it holds, the poll set and the per-address counts;
// a connection passes to a request thread through Queue_ and comes back through Returned_, both
// guarded by Mutex_, so each connection has one owner at a time. The handler runs on the request
// threads, several at once.
class THttpListener {
public:
    using THandler = std::function<void(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse&)>;

    // socket: bound and listening. serverName: the Server header of replies the handler does not
    // name otherwise. counter: told of every connection from its accept to its close.
    THttpListener(Poco::Net::ServerSocket socket, const THttpLimits& limits, THandler handler,
                  std::shared_ptr<TConnectionCounter> counter, std::string serverName);
    ~THttpListener();
    THttpListener(const THttpListener&) = delete;
    THttpListener& operator=(const THttpListener&) = delete;

    void Start();
    // Stops accepting and closes every connection at once except those whose request is running;
    // requests that were waiting for a thread are dropped. Running ones finish and then close.
    void RequestStop() EXCLUDES(Mutex_);
    // Waits for the request threads (after RequestStop).
    void Join();

    // Connections whose request line and headers are arriving (those the per-address cap counts).
    int HeadersInProgress() const { return HeadersInProgress_; }

private:
    struct TConnection;
    using TConnectionPtr = std::unique_ptr<TConnection>;
    using TClock = std::chrono::steady_clock;

    // The receiving thread.
    void Receive();
    void AcceptConnections();
    void OnReadable(TConnection& connection);
    // Acts on what the connection's reader has reached; may close the connection or pass it on.
    void Advance(TConnection& connection);
    void Refuse(TConnection& connection, int status);
    void Dispatch(TConnection& connection) EXCLUDES(Mutex_);
    // The connection no longer counts as one whose headers are arriving.
    void ReleaseHeadCount(TConnection& connection);
    void Close(TConnection& connection);
    void AdoptReturned() EXCLUDES(Mutex_);
    // Ends what is overdue; returns how long the next poll may sleep.
    std::chrono::milliseconds ExpireOverdue();
    void Wake();

    // The request threads.
    void Serve() EXCLUDES(Mutex_);
    [[nodiscard]] bool ServeRequest(TConnection& connection);
    // Reads the connection's next request if the client sends it at once; true when it is whole.
    [[nodiscard]] bool TakeNextRequest(TConnection& connection) EXCLUDES(Mutex_);

    const THttpLimits Limits_;
    const THandler Handler_;
    const std::shared_ptr<TConnectionCounter> Counter_;
    const std::string ServerName_;
    Poco::Net::HTTPServerParams::Ptr Params_;

    // Owned by the receiving thread once started.
    Poco::Net::ServerSocket Listening_;
    Poco::Net::StreamSocket WakeReader_, WakeWriter_;
    Poco::Net::PollSet Poll_;
    std::unordered_map<const void*, TConnectionPtr> Held_;  // by socket implementation
    std::map<std::string, int> HeadsByAddress_;
    TClock::time_point AcceptPausedUntil_{};
    bool AcceptPaused_ = false;

    std::atomic<bool> Stopping_{false};
    std::atomic<int> Open_{0};
    std::atomic<int> HeadersInProgress_{0};

    TMutex Mutex_;
    std::condition_variable_any WorkReady_;
    std::deque<TConnectionPtr> Queue_ GUARDED_BY(Mutex_);
    std::vector<TConnectionPtr> Returned_ GUARDED_BY(Mutex_);

    std::thread Receiver_;
    std::vector<std::thread> Workers_;
};

}  // namespace orvanta
