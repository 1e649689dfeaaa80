// Which sources count as this site for a write route, without a server (the server's answers are in
// request_security_test).
#include "web/request_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvanta {
namespace {

// Route names are compared in the lowercased form RouteName gives. Only the bare route names
// write; userinfo.htm, the page, does not.
TEST(RequestGuard, TheWriteRoutes) {
    for (const char* route : {"postclassmark", "app_postmark", "authorizeuser", "app_authorizeuser", "userregister",
                              "userinfo"})
        EXPECT_TRUE(IsWriteRoute(route)) << route;
    for (const char* route : {"userinfo.htm", "logout", "get_homepage", "app_register", "login.htm", "default.htm"})
        EXPECT_FALSE(IsWriteRoute(route)) << route;
}

// The scheme must be http, and the host is compared without letter case. A missing port means 80
// on either side. Path and query of the source are ignored, and so is user info before '@'. An
// empty Host, or one with a path, never matches.
TEST(RequestGuard, SameSiteIsSchemeHostAndPort) {
    struct TCase {
        const char* Source;
        const char* Host;
        bool Same;
    } cases[] = {
        {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
        {"http://127.0.0.1:8080/Login.htm?x=1", "127.0.0.1:8080", true},
        {"http://School.Example", "school.example", true},
        {"http://school.example:80", "school.example", true},
        {"http://school.example", "school.example:80", true},
        {"http://[::1]:8080", "[::1]:8080", true},
        {"http://evil.example", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8081", "127.0.0.1:8080", false},
        {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
        {"http://127.0.0.1.evil.example:8080", "127.0.0.1:8080", false},
        {"http://evil.example@127.0.0.1:8080", "127.0.0.1:8080", true},  // user info is no part of the site
        {"null", "127.0.0.1:8080", false},
        {"file:///C:/x.html", "127.0.0.1:8080", false},
        {"not a url", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8080", "", false},
        {"http://127.0.0.1:8080", "127.0.0.1:8080/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSameSite(c.Source, c.Host), c.Same) << c.Source << " on " << c.Host;
}

// When Origin is present, it alone decides. Referer is used only when Origin is absent. A request
// with neither header counts as same-site, and an Origin of "null" counts as cross-site.
TEST(RequestGuard, OriginDecidesThenReferer) {
    const std::string host = "127.0.0.1:8080";
    const std::optional<std::string> none;
    const std::optional<std::string> own = "http://127.0.0.1:8080", ownPage = "http://127.0.0.1:8080/Login.htm";
    const std::optional<std::string> evil = "http://evil.example", evilPage = "http://evil.example/form.html";
    EXPECT_FALSE(IsCrossSitePost(none, none, host));  // the app and scripts
    EXPECT_FALSE(IsCrossSitePost(own, none, host));
    EXPECT_FALSE(IsCrossSitePost(none, ownPage, host));
    EXPECT_FALSE(IsCrossSitePost(own, evilPage, host));  // the Origin is what counts
    EXPECT_TRUE(IsCrossSitePost(evil, ownPage, host));
    EXPECT_TRUE(IsCrossSitePost(std::string("null"), none, host));
    EXPECT_TRUE(IsCrossSitePost(none, evilPage, host));
}

}  // namespace
}  // namespace orvanta
