// The request and reply objects the handlers see (the library's server request and response
// interfaces) for a request that has been received whole (web/request_reader.h): the body is in
// memory and the reply goes straight to the connection's socket. A reply to HEAD carries the
// headers of the GET reply and no body.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include "web/request_reader.h"

namespace orvanta {

// Headers every reply carries, whoever writes it: no content sniffing, no framing by other sites.
void SetSecurityHeaders(Poco::Net::HTTPResponse& response);

// The whole text of a short reply that refuses a request and ends its connection
// ("Connection: close"); the body, "<status> <reason>", is left out for a HEAD request.
std::string RefusalBytes(int status, const std::string& serverName, bool headRequest);

// Thread-safety: belongs to the request thread that serves the request.
class TServerResponse : public Poco::Net::HTTPServerResponse {
public:
    // socket: blocking, with its send timeout set.
    TServerResponse(Poco::Net::StreamSocket& socket, bool headRequest) : Socket_(socket), HeadRequest_(headRequest) {}

    void sendContinue() override;
    // Collects the body in memory; Finish() sends it with its length.
    std::ostream& send() override;
    void sendFile(const std::string& path, const std::string& mediaType) override;
    void sendBuffer(const void* buffer, std::size_t length) override;
    void redirect(const std::string& uri, HTTPStatus status = HTTP_FOUND) override;
    void requireAuthentication(const std::string& realm) override;
    bool sent() const override { return Sent_; }

    // Sends what send() collected.
    void Finish();
    // A write failed or timed out: the connection is of no more use. Writes do not throw, so the
    // handlers see a client that went away as they saw it before.
    [[nodiscard]] bool Broken() const { return Broken_; }

private:
    // The status line and headers, then body (left out for HEAD), in as few writes as possible.
    void Write(const char* body, std::size_t length);
    void SendAll(const char* data, std::size_t length);

    Poco::Net::StreamSocket& Socket_;
    const bool HeadRequest_;
    bool Sent_ = false;
    bool Broken_ = false;
    std::unique_ptr<std::ostringstream> Collected_;
};

// Thread-safety: belongs to the request thread that serves the request.
class TServerRequest : public Poco::Net::HTTPServerRequest {
public:
    TServerRequest(THttpRequestHead head, std::string body, const Poco::Net::SocketAddress& client,
                   const Poco::Net::SocketAddress& server, const Poco::Net::HTTPServerParams& params,
                   TServerResponse& response);

    std::istream& stream() override { return Body_; }
    const Poco::Net::SocketAddress& clientAddress() const override { return Client_; }
    const Poco::Net::SocketAddress& serverAddress() const override { return Server_; }
    const Poco::Net::HTTPServerParams& serverParams() const override { return Params_; }
    Poco::Net::HTTPServerResponse& response() const override { return Response_; }
    bool secure() const override { return false; }

private:
    std::istringstream Body_;
    Poco::Net::SocketAddress Client_, Server_;
    const Poco::Net::HTTPServerParams& Params_;
    TServerResponse& Response_;
};

}  // namespace orvanta
