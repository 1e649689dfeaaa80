/*
 * Runs the embedded HTTP host on THttpListener. StartService stops any listener, prepares the
 * client script and site texts, then binds a socket and starts a listener whose handler is
 * HandleRequest. HandleRequest builds a TRequestContext from the path, the query and form
 * parameters, and the session named by the cookie, then passes it to the subclass's DoCommandGet.
 * It answers 413 or 500 itself. ServiceMutex_ guards the listener pointer, address, port and
 * limits; StopListening takes the listener under the lock but stops it outside the lock. The
 * connection counter outlives each listener.
 */
#include "web/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/Net/ServerSocket.h>

#include "base/dates.h"
#include "base/encoding.h"
#include "base/password_hash.h"
#include "base/text_helpers.h"
#include "storage/domain.h"
#include "web/client_script.h"
#include "web/http_listener.h"
#include "web/request_decoder.h"
#include "web/server_exchange.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

using Poco::Net::HTTPResponse;

// How long a stop waits for the last running request before giving up on it.
constexpr auto kStopWaitLimit = std::chrono::seconds(60);

// True for a non-empty text of decimal digits only.
bool AllDigits(const std::string& text) {
    // An empty text is false, so a missing session value never passes as a number.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Writes a short error reply that turns keep-alive off; the body is the status code followed by
// the reason phrase Poco sets for that status.
void SendPlain(Poco::Net::HTTPServerResponse& response, HTTPResponse::HTTPStatus status) {
    response.setStatusAndReason(status);
    response.setKeepAlive(false);
    response.setContentType("text/html;charset=GB2312");
    std::string body = std::to_string(static_cast<int>(status)) + " " + response.getReason();
    response.sendBuffer(body.data(), body.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string TRequestContext::SessionValue(const std::string& name) const {
    // A missing session and a missing key both give an empty string, so callers cannot tell them
    // apart.
    if (!Session) return {};
    auto it = Session->find(name);
    return it == Session->end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------------------------

struct THttpSeverBase::TListener {
    // The running listener with the port it actually bound, which Port reports while active.
    std::unique_ptr<THttpListener> Http;
    int BoundPort = 0;
};

THttpSeverBase::THttpSeverBase(TServiceState& state, bool trackConnections) : State_(state) {
    // Without tracking, the callback gets a null pointer and does nothing, but the counter still
    // counts, so OpenConnections and the stop-time wait work either way.
    TServiceState* published = trackConnections ? &state : nullptr;
    Counter_ = std::make_shared<TConnectionCounter>([published](int count) {
        if (!published) return;
        published->ConnectionCount = count;
        if (published->OnConnectionCount) published->OnConnectionCount(count);
    });
    // Default idle lifetime of a session is 3600000 ms, one hour, until SetListenParams sets
    // another.
    Sessions_.SetTimeout(std::chrono::milliseconds(3600000));
}

THttpSeverBase::~THttpSeverBase() {
    // Exceptions are swallowed because a destructor must not throw; if the derived destructor
    // already stopped the host, this call finds no listener and returns at once.
    try {
        StopListening();
    } catch (...) {
    }
}

bool THttpSeverBase::IsActive() const {
    TMutexLock lock(ServiceMutex_);
    return Listener_ != nullptr;
}

void THttpSeverBase::SetListenParams(const std::string& address, int port, long long sessionTimeoutMs) {
    TMutexLock lock(ServiceMutex_);
    if (Listener_) return;
    Address_ = address;
    Port_ = port;
    Sessions_.SetTimeout(std::chrono::milliseconds(sessionTimeoutMs));
}

std::string THttpSeverBase::Address() const {
    TMutexLock lock(ServiceMutex_);
    return Address_;
}

void THttpSeverBase::SetLimits(const THttpLimits& limits) {
    TMutexLock lock(ServiceMutex_);
    Limits_ = limits;
}

THttpLimits THttpSeverBase::Limits() const {
    TMutexLock lock(ServiceMutex_);
    return Limits_;
}

int THttpSeverBase::HeadersInProgress() const {
    TMutexLock lock(ServiceMutex_);
    return Listener_ ? Listener_->Http->HeadersInProgress() : 0;
}

int THttpSeverBase::Port() const {
    TMutexLock lock(ServiceMutex_);
    // BoundPort is read from the socket after binding, so a configured port of 0 reports the port
    // the system chose.
    return Listener_ ? Listener_->BoundPort : Port_;
}

// Runs with ServiceMutex_ held. Listener_ is set only after Start returns, so if bind, listen or
// Start throws, the exception reaches StartService and the host stays inactive.
void THttpSeverBase::Listen() {
    auto listener = std::make_unique<TListener>();
    Poco::Net::ServerSocket socket;
    // Address reuse lets a restart bind while old connections linger in TIME_WAIT; port sharing
    // stays off so that a second server cannot take the same port.
    socket.bind(Poco::Net::SocketAddress(Address_.empty() ? "0.0.0.0" : Address_, static_cast<Poco::UInt16>(Port_)),
                true, false);
    // The system queues up to kListenQueue (200) connections not yet accepted.
    socket.listen(kListenQueue);
    listener->BoundPort = socket.address().port();

    // The handler captures this, so the listener must be stopped before the object goes away,
    // which both destructors do.
    listener->Http = std::make_unique<THttpListener>(
        socket, Limits_,
        [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
            HandleRequest(request, response);
        },
        Counter_, Utf8ToGbk(kProductTitle));
    listener->Http->Start();
    Listener_ = std::move(listener);
}

void THttpSeverBase::StopListening() {
    std::unique_ptr<TListener> listener;
    {
        TMutexLock lock(ServiceMutex_);
        // Taking the listener out under the lock makes IsActive false at once and lets a repeated
        // call return early, while the slow stop below does not block Port, Address or IsActive.
        listener = std::move(Listener_);
    }
    if (!listener) return;
    // No new connections; each one ends after the request it is running, the others at once.
    listener->Http->RequestStop();
    // Waits at most kStopWaitLimit (60 s) for the count to reach zero; on timeout it only logs and
    // goes on to Join.
    if (!Counter_->WaitForNone(kStopWaitLimit))
        LogTo(State_.LogPtr(), "HTTP 服务停止时仍有连接未结束");
    listener->Http->Join();
}

bool THttpSeverBase::StartService() {
    try {
        // The page texts are replaced below; no request may be reading them meanwhile.
        if (IsActive()) StopListening();
        PrepareDummyHash();
        WriteClientScript(State_.AppFolder);
        if (State_.WebService) {
            State_.WebService->ResetTemplate();
            State_.WebService->PrepareSite();
        }
        // The lock is taken only here because Listen requires it and StopListening above takes it
        // itself.
        TMutexLock lock(ServiceMutex_);
        Listen();
        return Listener_ != nullptr;
    } catch (const Poco::Exception& e) {
        // Any failure, a failed bind included, is logged and reported as false rather than thrown.
        LogTo(State_.LogPtr(), e.displayText());
    } catch (const std::exception& e) {
        LogTo(State_.LogPtr(), e.what());
    }
    return false;
}

bool THttpSeverBase::StopService() {
    try {
        StopListening();
        ClearClientScript(State_.AppFolder);
        return !IsActive();
    } catch (const Poco::Exception& e) {
        LogTo(State_.LogPtr(), e.displayText());
    } catch (const std::exception& e) {
        LogTo(State_.LogPtr(), e.what());
    }
    return false;
}

bool THttpSeverBase::PortAvailable(const std::string& address, int port, TLogFile* log) {
    // Test-binds a throwaway IPv4 socket with address reuse, as Listen does, so a port held only
    // by TIME_WAIT connections counts as free; the socket is closed whatever the result.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (address.empty()) {
        where.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        LogTo(log, "无效的地址: " + address);
        return false;
    }
    if (port < 0 || port > 65535) {
        LogTo(log, "无效的端口: " + std::to_string(port));
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        LogTo(log, std::string("socket: ") + std::strerror(errno));
        return false;
    }
    bool ok = true;
    int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        // errno holds the failure of setsockopt or of bind, whichever failed, because || stops at
        // the first failure.
        LogTo(log, "端口 " + std::to_string(port) + ": " + std::strerror(errno));
        ok = false;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------------------------------------

bool THttpSeverBase::IsOnline(const TRequestContext& context) {
    // Only the exact status "Online" counts; a session with any other status, or none, is a guest
    // here.
    return context.Session && context.SessionValue("Status") == "Online";
}

int THttpSeverBase::UserNumber(const TRequestContext& context) {
    return IsOnline(context) ? ToInt(context.SessionValue("UserID")) : 0;
}

std::string THttpSeverBase::FillNavigation(const std::string& text, const TRequestContext& context) const {
    static const std::string kNavPlaceholder = "#顶部导航#";
    static const std::string kUserPlaceholder = "#用户信息#";
    TDate today = TDate::Today();
    std::string dateText = today.Chinese() + " " + DayName(today);
    // Here any session whose Status is not "Offline" counts as signed in, so a session without a
    // Status shows as signed in although IsOnline is false for it.
    bool signedIn = context.Session && context.SessionValue("Status") != "Offline";
    std::shared_ptr<const std::string> nav;
    // Without a web service, nav stays null and the navigation placeholder is replaced by nothing.
    if (State_.WebService) nav = signedIn ? State_.WebService->NavSignedIn() : State_.WebService->NavSignedOut();
    std::string userInfo;
    if (signedIn) {
        // The name is the user's own text and the type picks a file name: neither may bring markup.
        std::string userType = context.SessionValue("UserType");
        // Example: UserType "2" gives online2.gif, while "" or "2x" falls back to online0.gif.
        if (!AllDigits(userType)) userType = "0";
        userInfo = "<img src=\"online" + userType + ".gif\" align=\"absmiddle\" Border=\"0\"> " +
                   HtmlEscape(context.SessionValue("UserName")) + " " + dateText;
    }
    else
        userInfo = "<img src=\"offline.gif\" align=\"absmiddle\" Border=\"0\"> " + dateText;
    // Navigation goes in first and the user line second, so a user placeholder inside the
    // navigation text is filled too.
    std::string result = ReplaceAll(text, kNavPlaceholder, nav ? *nav : std::string());
    ReplaceAllInPlace(result, kUserPlaceholder, userInfo);
    return result;
}

void THttpSeverBase::WriteResponse(const std::string& text, bool pageMode, TRequestContext& context) {
    context.Response.setContentType("text/html;charset=GB2312");
    // Conversion to GBK happens after the navigation is filled, and Content-Length counts the
    // converted bytes, not the UTF-8 ones.
    std::string body = Utf8ToGbk(pageMode ? FillNavigation(text, context) : text);
    context.Response.setContentLength(static_cast<std::streamsize>(body.size()));
    context.Response.sendBuffer(body.data(), body.size());
}

std::string THttpSeverBase::ClientAddress(const TRequestContext& context) {
    // Host part of the peer address only, without the port.
    return context.Request.clientAddress().host().toString();
}

void THttpSeverBase::SetSecurityHeaders(Poco::Net::HTTPServerResponse& response) {
    // Qualified with the namespace so it calls the free function, not this member again.
    orvanta::SetSecurityHeaders(response);
}

void THttpSeverBase::HandleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
    // Set before anything can fail, so 413 and 500 replies carry these headers too.
    SetSecurityHeaders(response);
    try {
        TRequestTarget target = SplitRequestTarget(request.getURI());
        TRequestContext context{request, response, std::move(target.Path), {}, {}, {}};
        // Query pairs are added before body pairs, so for a name in both, the query value comes
        // first.
        DecodeFormPairs(target.Query, context.Params);

        // A chunked body counts even without a length; a Content-Length of 0 means no body.
        bool hasBody = request.getChunkedTransferEncoding() ||
                       (request.hasContentLength() && request.getContentLength64() > 0);
        if (hasBody) {
            std::string body;
            // -1 tells ReadLimitedBody that the length is unknown, as with chunked transfer.
            long long declared = request.hasContentLength() ? request.getContentLength64() : -1;
            // The connection has refused larger bodies before they arrived; this stays the last word.
            if (ReadLimitedBody(request.stream(), declared, kMaxRequestBody, body) == TBodyReadResult::TooLarge) {
                // The route is not run for this request.
                SendPlain(response, HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE);
                return;
            }
            // A body of another content type is read and then discarded.
            if (IsFormContentType(request.getContentType())) DecodeFormPairs(body, context.Params);
        }

        Poco::Net::NameValueCollection cookies;
        request.getCookies(cookies);
        if (cookies.has(TSessionStore::kCookieName)) {
            std::string id = cookies.get(TSessionStore::kCookieName);
            // SessionId is set only when Touch returns values, so it stays empty for an id the
            // store does not hold.
            context.Session = Sessions_.Touch(id);
            if (context.Session) context.SessionId = id;
        }
        // Every request method goes through this one entry.
        DoCommandGet(context);
    } catch (const Poco::Exception& e) {
        DoException(e.displayText());
        // A 500 goes out only if nothing was sent yet; a reply already under way is left as it is.
        if (!response.sent()) SendPlain(response, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
    } catch (const std::exception& e) {
        DoException(e.what());
        if (!response.sent()) SendPlain(response, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
    } catch (...) {
        DoException("unknown error");
        if (!response.sent()) SendPlain(response, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
    }
}

// ---------------------------------------------------------------------------------------------

THttpServerClassMark::THttpServerClassMark(TServiceState& state, bool trackConnections)
    : THttpSeverBase(state, trackConnections), TrackConnections_(trackConnections) {}

THttpServerClassMark::~THttpServerClassMark() {
    // The listener must be gone before this object's routing is.
    try {
        StopListening();
    } catch (...) {
    }
}

// Errors that escape the routes go to the service log.
void THttpServerClassMark::DoException(const std::string& message) { LogTo(State_.LogPtr(), message); }

}  // namespace orvanta
