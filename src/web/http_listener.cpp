#include "web/http_listener.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <Poco/Exception.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Timestamp.h>

#include "web/request_reader.h"
#include "web/server_exchange.h"

namespace orvanta {

namespace {

// Bytes read from one connection before the others get their turn.
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr int kReadsPerTurn = 4;
constexpr int kAcceptsPerTurn = 64;
// After the process ran out of descriptors (or memory) for a new connection, accepting waits this long.
constexpr std::chrono::milliseconds kAcceptPause{100};
// A request thread that has answered a kept-alive connection serves the client's next request
// itself when it arrives this soon (and no other request waits): a page's further requests then
// cost no hand-over between threads. A request that is not whole by then goes back to the
// receiving thread with what has arrived.
constexpr std::chrono::milliseconds kNextRequestWait{2};
// The receiving thread looks at its deadlines at least this often.
constexpr std::chrono::milliseconds kLongestSleep{1000};

Poco::Timespan ToTimespan(std::chrono::milliseconds ms) {
    return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(ms.count()) * 1000);
}

}  // namespace

// One client connection. Its owner is the receiving thread while it waits for a request (or
// drains before closing), a request thread while its request runs.
struct THttpListener::TConnection {
    TConnection(THttpListener& owner, const Poco::Net::StreamSocket& socket, const Poco::Net::SocketAddress& peer)
        : Owner(owner),
          Socket(socket),
          Peer(peer),
          Local(socket.address()),
          Address(peer.host().toString()),
          Reader(owner.Limits_.MaxHead, owner.Limits_.MaxHeaderFields, owner.Limits_.MaxBody) {
        ++Owner.Open_;
        Owner.Counter_->Opened();
    }
    ~TConnection() {
        try {
            Socket.close();
        } catch (...) {
        }
        --Owner.Open_;
        Owner.Counter_->Closed();
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    THttpListener& Owner;
    Poco::Net::StreamSocket Socket;
    const Poco::Net::SocketAddress Peer, Local;
    const std::string Address;  // the peer's host, the key of the per-address cap
    TRequestReader Reader;
    TClock::time_point WaitStart;    // since when it waits for its current request
    TClock::time_point BodyDeadline;
    TClock::time_point LingerUntil;
    std::size_t LingerLeft = 0;
    bool CountedHead = false;  // counted in HeadsByAddress_
    bool BodyStarted = false;
    bool ContinueSent = false;
    bool Lingering = false;  // refused or done: its input is drained until the client closes
};

THttpListener::THttpListener(Poco::Net::ServerSocket socket, const THttpLimits& limits, THandler handler,
                             std::shared_ptr<TConnectionCounter> counter, std::string serverName)
    : Limits_(limits),
      Handler_(std::move(handler)),
      Counter_(std::move(counter)),
      ServerName_(std::move(serverName)),
      Params_(new Poco::Net::HTTPServerParams),
      Listening_(std::move(socket)) {
    Params_->setSoftwareVersion(ServerName_);
    Params_->setMaxThreads(Limits_.RequestThreads);
    Params_->setMaxQueued(Limits_.MaxQueuedRequests);
    Params_->setKeepAlive(true);
    Params_->setKeepAliveTimeout(ToTimespan(Limits_.IdleTimeout));
    Params_->setTimeout(ToTimespan(Limits_.HeadTimeout));
    Listening_.setBlocking(false);
    // The request threads wake the receiving thread through this pair when they give a connection back.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        throw Poco::IOException("socketpair", errno);
    WakeReader_ = Poco::Net::StreamSocket(new Poco::Net::StreamSocketImpl(pair[0]));
    WakeWriter_ = Poco::Net::StreamSocket(new Poco::Net::StreamSocketImpl(pair[1]));
    WakeReader_.setBlocking(false);
    WakeWriter_.setBlocking(false);
}

THttpListener::~THttpListener() {
    try {
        RequestStop();
        Join();
    } catch (...) {
    }
}

void THttpListener::Start() {
    Poll_.add(Listening_, Poco::Net::PollSet::POLL_READ);
    Poll_.add(WakeReader_, Poco::Net::PollSet::POLL_READ);
    Receiver_ = std::thread([this] { Receive(); });
    for (int i = 0; i < Limits_.RequestThreads; ++i) Workers_.emplace_back([this] { Serve(); });
}

void THttpListener::RequestStop() {
    {
        TMutexLock lock(Mutex_);
        Stopping_ = true;
    }
    WorkReady_.notify_all();
    Wake();
    if (Receiver_.joinable()) Receiver_.join();
    std::deque<TConnectionPtr> queued;
    std::vector<TConnectionPtr> returned;
    {
        TMutexLock lock(Mutex_);
        queued.swap(Queue_);
        returned.swap(Returned_);
    }
    // Closed here, outside the lock.
}

void THttpListener::Join() {
    for (std::thread& worker : Workers_)
        if (worker.joinable()) worker.join();
    Workers_.clear();
}

void THttpListener::Wake() {
    const char byte = 1;
    try {
        // A full pair already holds a wake-up that has not been read.
        WakeWriter_.sendBytes(&byte, 1, MSG_NOSIGNAL);
    } catch (const Poco::Exception&) {
    }
}

// ---------------------------------------------------------------------------------------------
// The receiving thread

void THttpListener::Receive() {
    while (!Stopping_) {
        std::chrono::milliseconds sleep = kLongestSleep;
        try {
            sleep = ExpireOverdue();
        } catch (const std::exception&) {
        }
        Poco::Net::PollSet::SocketModeMap ready;
        try {
            ready = Poll_.poll(ToTimespan(sleep));
        } catch (const Poco::Exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        try {
            // ready holds every socket it names, so none of them can be replaced by a new one meanwhile.
            for (const auto& [socket, mode] : ready) {
                if (Stopping_) break;
                if (socket == Listening_) {
                    AcceptConnections();
                } else if (socket == WakeReader_) {
                    char drain[256];
                    try {
                        while (WakeReader_.receiveBytes(drain, sizeof drain) > 0) {
                        }
                    } catch (const Poco::Exception&) {
                    }
                } else if (auto it = Held_.find(socket.impl()); it != Held_.end()) {
                    OnReadable(*it->second);
                }
            }
            AdoptReturned();
        } catch (const std::exception&) {
            // Out of memory for one connection's bytes: the others are still served.
        }
    }
    for (auto& [key, connection] : Held_) {
        ReleaseHeadCount(*connection);
        try {
            Poll_.remove(connection->Socket);
        } catch (const Poco::Exception&) {
        }
    }
    Held_.clear();
    try {
        if (!AcceptPaused_) Poll_.remove(Listening_);
        Poll_.remove(WakeReader_);
        Listening_.close();
    } catch (const Poco::Exception&) {
    }
}

void THttpListener::AcceptConnections() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        Poco::Net::SocketAddress peer;
        Poco::Net::StreamSocket socket;
        try {
            socket = Listening_.acceptConnection(peer);
        } catch (const Poco::Exception& e) {
            const int code = e.code();
            if (code == EAGAIN || code == EWOULDBLOCK) return;
            // A client that gave up before it was accepted, or one the system refused.
            if (code == ECONNABORTED || code == EPROTO || code == EPERM || code == EINTR) continue;
            // Out of descriptors or memory: the pending connection stays in the backlog, and polling
            // again at once would spin.
            try {
                Poll_.remove(Listening_);
                AcceptPaused_ = true;
                AcceptPausedUntil_ = TClock::now() + kAcceptPause;
            } catch (const Poco::Exception&) {
            }
            return;
        }
        if (Open_ >= Limits_.MaxOpenConnections) {
            socket.close();
            continue;
        }
        try {
            socket.setBlocking(false);
            socket.setNoDelay(true);
            auto connection = std::make_unique<TConnection>(*this, socket, peer);
            connection->WaitStart = TClock::now();
            Poll_.add(connection->Socket, Poco::Net::PollSet::POLL_READ);
            Held_.emplace(connection->Socket.impl(), std::move(connection));
        } catch (const Poco::Exception&) {
            // Gone already: the connection object (if any) closed it.
        }
    }
}

void THttpListener::OnReadable(TConnection& connection) {
    char buffer[kReadChunk];
    for (int i = 0; i < kReadsPerTurn; ++i) {
        int got = 0;
        try {
            got = connection.Socket.receiveBytes(buffer, static_cast<int>(sizeof buffer));
        } catch (const Poco::Exception&) {
            return Close(connection);
        }
        // The client closed (or half-closed) before its request was whole: nobody to answer.
        if (got == 0) return Close(connection);
        if (got < 0) break;
        if (connection.Lingering) {
            if (static_cast<std::size_t>(got) >= connection.LingerLeft) return Close(connection);
            connection.LingerLeft -= static_cast<std::size_t>(got);
            continue;
        }
        connection.Reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        const TRequestReader::TState state = connection.Reader.State();
        if (state == TRequestReader::TState::Complete || state == TRequestReader::TState::Failed) break;
    }
    if (!connection.Lingering) Advance(connection);
}

void THttpListener::Advance(TConnection& connection) {
    switch (connection.Reader.State()) {
        case TRequestReader::TState::Waiting:
            return;
        case TRequestReader::TState::Head:
            if (!connection.CountedHead) {
                const int cap = Limits_.MaxHeadersInProgressPerAddress;
                auto it = HeadsByAddress_.try_emplace(connection.Address, 0).first;
                if (cap > 0 && it->second >= cap) return Close(connection);
                ++it->second;
                ++HeadersInProgress_;
                connection.CountedHead = true;
            }
            return;
        case TRequestReader::TState::Body:
            ReleaseHeadCount(connection);
            if (!connection.BodyStarted) {
                connection.BodyStarted = true;
                connection.BodyDeadline = TClock::now() + Limits_.BodyTimeout(connection.Reader.Head().ContentLength);
            }
            if (connection.Reader.ExpectsContinue() && !connection.ContinueSent) {
                connection.ContinueSent = true;
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                try {
                    connection.Socket.sendBytes(kContinue.data(), static_cast<int>(kContinue.size()), MSG_NOSIGNAL);
                } catch (const Poco::Exception&) {
                    return Close(connection);
                }
            }
            return;
        case TRequestReader::TState::Complete:
            ReleaseHeadCount(connection);
            return Dispatch(connection);
        case TRequestReader::TState::Failed:
            return Refuse(connection, connection.Reader.FailStatus());
    }
}

void THttpListener::ReleaseHeadCount(TConnection& connection) {
    if (!connection.CountedHead) return;
    connection.CountedHead = false;
    --HeadersInProgress_;
    auto it = HeadsByAddress_.find(connection.Address);
    if (it != HeadsByAddress_.end() && --it->second <= 0) HeadsByAddress_.erase(it);
}

void THttpListener::Refuse(TConnection& connection, int status) {
    ReleaseHeadCount(connection);
    const std::string reply = RefusalBytes(status, ServerName_, connection.Reader.Method() == "HEAD");
    try {
        // A fresh connection has room for a reply this short; a client that does not read it loses it.
        connection.Socket.sendBytes(reply.data(), static_cast<int>(reply.size()), MSG_NOSIGNAL);
        connection.Socket.shutdownSend();
    } catch (const Poco::Exception&) {
        return Close(connection);
    }
    connection.Reader.Clear();
    connection.Lingering = true;
    connection.LingerUntil = TClock::now() + Limits_.LingerTimeout;
    connection.LingerLeft = Limits_.LingerBytes;
}

void THttpListener::Dispatch(TConnection& connection) {
    bool full = false;
    {
        TMutexLock lock(Mutex_);
        full = static_cast<int>(Queue_.size()) >= Limits_.MaxQueuedRequests;
    }
    if (full) return Refuse(connection, 503);
    auto it = Held_.find(connection.Socket.impl());
    if (it == Held_.end()) return;
    TConnectionPtr owned = std::move(it->second);
    Held_.erase(it);
    try {
        Poll_.remove(owned->Socket);
    } catch (const Poco::Exception&) {
        return;  // closes it
    }
    {
        TMutexLock lock(Mutex_);
        Queue_.push_back(std::move(owned));
    }
    WorkReady_.notify_one();
}

void THttpListener::Close(TConnection& connection) {
    ReleaseHeadCount(connection);
    try {
        Poll_.remove(connection.Socket);
    } catch (const Poco::Exception&) {
    }
    Held_.erase(connection.Socket.impl());
}

void THttpListener::AdoptReturned() {
    std::vector<TConnectionPtr> returned;
    {
        TMutexLock lock(Mutex_);
        returned.swap(Returned_);
    }
    const auto now = TClock::now();
    for (TConnectionPtr& owned : returned) {
        TConnection& connection = *owned;
        connection.WaitStart = now;
        connection.BodyStarted = false;
        connection.ContinueSent = false;
        if (connection.Lingering) {
            connection.LingerUntil = now + Limits_.LingerTimeout;
            connection.LingerLeft = Limits_.LingerBytes;
        }
        try {
            Poll_.add(connection.Socket, Poco::Net::PollSet::POLL_READ);
        } catch (const Poco::Exception&) {
            continue;  // closes it
        }
        Held_.emplace(connection.Socket.impl(), std::move(owned));
        // The client may have sent its next request ahead.
        if (!connection.Lingering) Advance(connection);
    }
}

std::chrono::milliseconds THttpListener::ExpireOverdue() {
    const auto now = TClock::now();
    auto next = now + kLongestSleep;
    std::vector<const void*> overdue;
    for (const auto& [key, connection] : Held_) {
        TClock::time_point deadline;
        if (connection->Lingering) {
            deadline = connection->LingerUntil;
        } else {
            switch (connection->Reader.State()) {
                case TRequestReader::TState::Waiting: deadline = connection->WaitStart + Limits_.IdleTimeout; break;
                case TRequestReader::TState::Head: deadline = connection->WaitStart + Limits_.HeadTimeout; break;
                case TRequestReader::TState::Body: deadline = connection->BodyDeadline; break;
                default: continue;
            }
        }
        if (deadline <= now)
            overdue.push_back(key);
        else
            next = std::min(next, deadline);
    }
    for (const void* key : overdue) {
        TConnection& connection = *Held_.at(key);
        if (connection.Lingering || connection.Reader.State() == TRequestReader::TState::Waiting) {
            // Silence gets no reply: a client that reuses a kept-alive connection might take it for
            // the answer to a request it is just sending.
            Close(connection);
        } else {
            Refuse(connection, 408);
            if (auto it = Held_.find(key); it != Held_.end()) next = std::min(next, it->second->LingerUntil);
        }
    }
    if (AcceptPaused_) {
        if (now >= AcceptPausedUntil_) {
            try {
                Poll_.add(Listening_, Poco::Net::PollSet::POLL_READ);
                AcceptPaused_ = false;
            } catch (const Poco::Exception&) {
                AcceptPausedUntil_ = now + kAcceptPause;
            }
        }
        if (AcceptPaused_) next = std::min(next, AcceptPausedUntil_);
    }
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(next - now));
}

// ---------------------------------------------------------------------------------------------
// The request threads

void THttpListener::Serve() {
    for (;;) {
        TConnectionPtr connection;
        {
            TMutexLock lock(Mutex_);
            while (!Stopping_ && Queue_.empty()) WorkReady_.wait(lock);
            if (Stopping_) return;
            connection = std::move(Queue_.front());
            Queue_.pop_front();
        }
        bool open = true;
        try {
            while ((open = ServeRequest(*connection)) && !connection->Lingering && TakeNextRequest(*connection)) {
            }
        } catch (const std::exception&) {
            open = false;  // out of memory: this connection ends, the thread goes on
        }
        if (!open) continue;  // closes it
        bool returned = false;
        {
            TMutexLock lock(Mutex_);
            if (!Stopping_) {
                Returned_.push_back(std::move(connection));
                returned = true;
            }
        }
        if (returned) Wake();
    }
}

bool THttpListener::TakeNextRequest(TConnection& connection) {
    if (Stopping_) return false;
    {
        TMutexLock lock(Mutex_);
        if (!Queue_.empty()) return false;  // others are waiting for a thread
    }
    if (connection.Reader.State() == TRequestReader::TState::Waiting) {
        try {
            if (!connection.Socket.poll(ToTimespan(kNextRequestWait), Poco::Net::Socket::SELECT_READ)) return false;
            char buffer[kReadChunk];
            for (int i = 0; i < kReadsPerTurn; ++i) {
                const int got = connection.Socket.receiveBytes(buffer, static_cast<int>(sizeof buffer));
                if (got <= 0) break;  // the end of the connection is the receiving thread's to see
                connection.Reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
                if (connection.Reader.State() != TRequestReader::TState::Head) break;
            }
        } catch (const Poco::Exception&) {
            return false;
        }
    }
    // Anything but a whole request (a part, a refusal, a body to wait for) is the receiving thread's.
    return connection.Reader.State() == TRequestReader::TState::Complete;
}

bool THttpListener::ServeRequest(TConnection& connection) {
    auto [head, body] = connection.Reader.Take();
    const bool headRequest = head.Method == "HEAD";
    try {
        connection.Socket.setBlocking(true);
        connection.Socket.setSendTimeout(ToTimespan(Limits_.SendTimeout));
    } catch (const Poco::Exception&) {
        return false;
    }
    TServerResponse response(connection.Socket, headRequest);
    TServerRequest request(std::move(head), std::move(body), connection.Peer, connection.Local, *Params_, response);
    response.setDate(Poco::Timestamp());
    response.setVersion(request.getVersion());
    const bool keepAlive = request.getKeepAlive();
    response.setKeepAlive(keepAlive);
    if (!ServerName_.empty()) response.set("Server", ServerName_);
    try {
        Handler_(request, response);
        if (!response.sent()) {
            SetSecurityHeaders(response);
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
            response.setKeepAlive(false);
            response.sendBuffer(nullptr, 0);
        }
        response.Finish();
    } catch (...) {
        return false;
    }
    if (response.Broken()) return false;
    try {
        connection.Socket.setBlocking(false);
        if (keepAlive && response.getKeepAlive() && !Stopping_) return true;
        // Closing with unread input would reset the connection and could destroy the reply on its
        // way: the receiving thread drains it first.
        if (connection.Reader.Buffered() == 0 && connection.Socket.available() == 0) return false;
        connection.Socket.shutdownSend();
    } catch (const Poco::Exception&) {
        return false;
    }
    connection.Reader.Clear();
    connection.Lingering = true;
    return true;
}

}  // namespace orvanta
