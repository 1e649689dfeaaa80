#include "web_server_fixture.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "base/encoding.h"

namespace orvanta::test {

// The body bytes are kept raw in Bytes; only this accessor passes them through GbkToUtf8.
std::string THttpReply::Text() const { return GbkToUtf8(Bytes); }

// An absent header and a header with an empty value both give an empty string.
std::string THttpReply::Header(const std::string& lowerName) const {
    auto it = Headers.find(lowerName);
    return it == Headers.end() ? std::string() : it->second;
}

std::string THttpReply::SetCookie(const std::string& name) const {
    // Returns the first match in header order. Appending "=" keeps name "sid" from matching
    // "sidx=1".
    for (const std::string& cookie : SetCookies)
        if (cookie.rfind(name + "=", 0) == 0) return cookie;
    return {};
}

THttpReply Fetch(int port, const std::string& method, const std::string& target, const std::string& body,
                 const std::string& cookie, const std::string& contentType) {
    TFetchOptions options;
    options.Cookie = cookie;
    options.ContentType = contentType;
    return FetchWith(port, method, target, body, options);
}

THttpReply FetchWith(int port, const std::string& method, const std::string& target, const std::string& body,
                     const TFetchOptions& options) {
    // Every request targets the loopback address, whatever SourceAddress is.
    const Poco::Net::SocketAddress server("127.0.0.1", static_cast<Poco::UInt16>(port));
    std::unique_ptr<Poco::Net::HTTPClientSession> connection;
    if (options.SourceAddress.empty()) {
        connection = std::make_unique<Poco::Net::HTTPClientSession>(server);
    } else {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress::IPv4);
        // Port 0 lets the system pick the local port. Binding has to happen before connect so the
        // server sees the chosen source address.
        socket.impl()->bind(Poco::Net::SocketAddress(options.SourceAddress, 0), false);
        socket.connect(server);
        connection = std::make_unique<Poco::Net::HTTPClientSession>(socket);
    }
    Poco::Net::HTTPClientSession& session = *connection;
    // A 20-second send/receive limit keeps a stuck server from hanging the test run.
    session.setTimeout(Poco::Timespan(20, 0));
    Poco::Net::HTTPRequest request(method, target, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setHost("127.0.0.1", static_cast<Poco::UInt16>(port));
    if (!options.Cookie.empty()) request.set("Cookie", options.Cookie);
    // These are set after the cookie, so an extra header named Cookie replaces it.
    for (const auto& [name, value] : options.Headers) request.set(name, value);
    // An empty POST still gets Content-Type and "Content-Length: 0". An empty GET carries neither.
    if (!body.empty() || method == "POST") {
        request.setContentType(options.ContentType);
        request.setContentLength(static_cast<std::streamsize>(body.size()));
    }
    std::ostream& out = session.sendRequest(request);
    out << body;
    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    THttpReply reply;
    reply.Status = static_cast<int>(response.getStatus());
    for (const auto& [name, value] : response) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // For a repeated header name the map keeps the last value, while SetCookies keeps every
        // one.
        reply.Headers[lower] = value;
        if (lower == "set-cookie") reply.SetCookies.push_back(value);
    }
    std::ostringstream content;
    Poco::StreamCopier::copyStream(in, content);
    reply.Bytes = content.str();
    return reply;
}

std::string SessionCookie(const THttpReply& reply) {
    std::string header = reply.SetCookie(TSessionStore::kCookieName);
    // For "k=v; Path=/" this gives "k=v". With no ';', find returns npos and the whole value is
    // kept. With no cookie, the result is empty.
    return header.substr(0, header.find(';'));
}

std::string FormValue(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The byte is cast to unsigned char so bytes of multibyte UTF-8 text are valid arguments
        // to isalnum. Each such byte is escaped on its own.
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            // Four bytes fit '%', two uppercase hex digits and the terminator. A space becomes
            // "%20", not '+'.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    // Every body starts with this field. Names are not encoded. For {{"u","x y"}} the result is
    // "seed=0.5&u=x%20y".
    std::string body = "seed=0.5";
    for (const auto& [name, value] : fields) body += "&" + name + "=" + FormValue(value);
    return body;
}

std::string ReadLogText(const TServiceState& state) {
    std::string text;
    std::error_code error;
    // The error_code overload makes a missing Log folder give an empty text instead of throwing.
    // Files are joined in directory iteration order.
    for (const auto& entry : std::filesystem::directory_iterator(state.AppFolder / "Log", error))
        text += ReadFile(entry.path());
    return text;
}

bool WaitUntil(const std::function<bool()>& condition) {
    // 500 tries of 10 ms make about five seconds. The final check after the last sleep decides the
    // result.
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

void TWebServerTest::SetPage(const std::string& fileName, const std::string& content) {
    // This only updates an existing row, so a file name with no row stays missing.
    State().MiscDb->Connection().Execute("update WebPage set Content=?1 where FileName=?2",
                                         {TSqlParam(content), TSqlParam(fileName)});
}

void TWebServerTest::SetUp() {
    State().Layout.UnitName = "实验中学";
    SetPage("Default.htm", kTestHomePage);
    SetPage("ClassMark.htm", kTestClassMarkPage);
    SetPage("About.htm", kTestAboutPage);
    SetPage("Login.htm", kTestLoginPage);
    SetPage("Register.htm", kTestRegisterPage);
    // The page rows are written before the service is built over the state. The server is created
    // only after the service is in place.
    State().WebService = std::make_unique<TWebService>(State(), "Default");
    State().Server = std::make_unique<THttpServerClassMark>(State(), true);
    // Port 0 makes the system choose a free port, which Port() reports. 3600000 ms is a one-hour
    // session time-out.
    Server().SetListenParams("127.0.0.1", 0, 3600000);
    ASSERT_TRUE(Server().StartService());
    ASSERT_GT(Server().Port(), 0);
}

void TWebServerTest::TearDown() {
    // Checking for a server first means TearDown does nothing when the server was never created.
    if (State().Server) {
        EXPECT_TRUE(State().Server->StopService());
    }
}

void TWebServerTest::Restart(long long sessionTimeoutMs) {
    ASSERT_TRUE(Server().StopService());
    // Port 0 again, so the port may change and tests must read Server().Port() after restarting.
    Server().SetListenParams("127.0.0.1", 0, sessionTimeoutMs);
    ASSERT_TRUE(Server().StartService());
}

}  // namespace orvanta::test
