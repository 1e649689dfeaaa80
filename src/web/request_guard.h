// The check every request passes before it is routed: the routes that change data act only on a
// POST, and only on one that a page of this site sent.
//
// A GET (or any method but POST) of a write route reaches its handler without any parameter, so a
// link or an <img> planted elsewhere cannot store, delete or sign in. A POST to a write route whose
// Origin header names another site than the request's Host, or, without Origin, whose Referer does,
// is forbidden (HTTP 403) before anything is done; "null" and unreadable values count as another
// site. A request with neither header is let through: the mobile app and scripts send none, and a
// browser always sends one of them with a cross-site form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

struct TRequestContext;

// Route names (router.h RouteName) of the routes that change data or sign in.
[[nodiscard]] bool IsWriteRoute(std::string_view routeName);

// Whether a source (an Origin value, or a Referer URL) is this site: scheme http, and host and port
// those of the Host header (port 80 when absent, host names without letter case).
[[nodiscard]] bool IsSameSite(std::string_view source, std::string_view hostHeader);

// The verdict on a request: the Origin header, else the Referer, decides; neither passes.
[[nodiscard]] bool IsCrossSitePost(const std::optional<std::string>& origin, const std::optional<std::string>& referer,
                                   std::string_view hostHeader);

enum class TGuardVerdict { Route, Forbidden };
// Applies both rules to the request about to be routed (it may drop the request's parameters).
// Thread-safety: touches only the request's own context.
[[nodiscard]] TGuardVerdict GuardRequest(TRequestContext& context, std::string_view routeName);

}  // namespace orvanta
