/*
 * Decides, just before routing, whether a request may reach its handler. GuardRequest checks the
 * route name against a fixed list of data-changing routes. For such a route reached by any method
 * but POST, it empties the parameters. For a POST, it compares the Origin header, or the Referer
 * when Origin is absent, with a site built from the Host header. SiteOf reduces both sides to
 * scheme, lower-cased host and port through Poco::URI, which fills in the scheme's default port.
 */
#include "web/request_guard.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/URI.h>

#include "base/text_helpers.h"
#include "web/http_server.h"

namespace orvanta {

namespace {

// Compared exactly with RouteName's output, which is lower-cased, so every entry must stay
// lower-case.
const char* const kWriteRoutes[] = {"postclassmark",  "app_postmark", "authorizeuser",
                                    "app_authorizeuser", "userregister", "userinfo"};

struct TSite {
    std::string Scheme, Host;
    unsigned Port = 0;
};

// Scheme, host and port of an absolute http(s) URL; nothing when it is not one.
std::optional<TSite> SiteOf(std::string_view url) {
    try {
        Poco::URI uri{std::string(url)};
        TSite site{LowerAscii(uri.getScheme()), LowerAscii(uri.getHost()), uri.getPort()};
        // Anything but an absolute http or https URL with a host, such as the literal Origin value
        // null, gives nullopt, which IsSameSite counts as another site.
        if ((site.Scheme != "http" && site.Scheme != "https") || site.Host.empty() || site.Port == 0)
            return std::nullopt;
        return site;
    } catch (const Poco::Exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> HeaderValue(const Poco::Net::HTTPServerRequest& request, const std::string& name) {
    if (!request.has(name)) return std::nullopt;
    std::string value = Trim(request.get(name));
    // An empty header says as much as none.
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

bool IsWriteRoute(std::string_view routeName) {
    for (const char* route : kWriteRoutes)
        if (routeName == route) return true;
    return false;
}

bool IsSameSite(std::string_view source, std::string_view hostHeader) {
    if (hostHeader.empty() || hostHeader.find_first_of("/?#@ ") != std::string_view::npos) return false;
    // The server itself speaks plain HTTP, so its own pages have an http origin.
    const std::optional<TSite> own = SiteOf("http://" + std::string(hostHeader) + "/");
    const std::optional<TSite> other = SiteOf(source);
    return own && other && other->Scheme == own->Scheme && other->Host == own->Host && other->Port == own->Port;
}

bool IsCrossSitePost(const std::optional<std::string>& origin, const std::optional<std::string>& referer,
                     std::string_view hostHeader) {
    if (origin) return !IsSameSite(*origin, hostHeader);
    if (referer) return !IsSameSite(*referer, hostHeader);
    return false;
}

TGuardVerdict GuardRequest(TRequestContext& context, std::string_view routeName) {
    if (!IsWriteRoute(routeName)) return TGuardVerdict::Route;
    if (context.Request.getMethod() != Poco::Net::HTTPRequest::HTTP_POST) {
        // With no parameters the handler treats the request as a plain visit; the account routes
        // then redirect to their page.
        context.Params = TRequestParams{};
        return TGuardVerdict::Route;
    }
    // A missing Host leaves empty text, which IsSameSite refuses, so a POST without Host that
    // carries Origin or Referer is forbidden.
    const std::string host = context.Request.has("Host") ? context.Request.get("Host") : std::string();
    if (IsCrossSitePost(HeaderValue(context.Request, "Origin"), HeaderValue(context.Request, "Referer"), host))
        return TGuardVerdict::Forbidden;
    return TGuardVerdict::Route;
}

}  // namespace orvanta
