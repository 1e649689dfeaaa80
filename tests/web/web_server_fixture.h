// A running server over a seeded school on 127.0.0.1, and a small HTTP client for the tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "school_fixture.h"
#include "web/http_server.h"
#include "web/web_service.h"

namespace orvanta::test {

struct THttpReply {
    int Status = 0;
    std::map<std::string, std::string> Headers;  // lower-cased names
    std::vector<std::string> SetCookies;          // every Set-Cookie header, in order
    std::string Bytes;                            // body as sent
    std::string Text() const;                     // body read as GB18030
    std::string Header(const std::string& lowerName) const;
    // The whole Set-Cookie value for the cookie name, empty when the reply sets none.
    std::string SetCookie(const std::string& name) const;
};

// What else a request carries: extra headers (Origin, Referer, ...) and the local address its
// connection comes from (any of 127.0.0.0/8, to stand for another client; empty: the system's choice).
struct TFetchOptions {
    std::string Cookie;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string SourceAddress;
    std::string ContentType = "application/x-www-form-urlencoded";
};

// One request on a fresh connection. body is sent with the form content type unless contentType
// says otherwise; cookie is a whole "name=value" text.
THttpReply Fetch(int port, const std::string& method, const std::string& target, const std::string& body = {},
                 const std::string& cookie = {},
                 const std::string& contentType = "application/x-www-form-urlencoded");
THttpReply FetchWith(int port, const std::string& method, const std::string& target, const std::string& body,
                     const TFetchOptions& options);

// "name=value" of the session cookie a reply sets, empty when none.
std::string SessionCookie(const THttpReply& reply);

// A UTF-8 text percent-encoded for a form body (every byte but letters and digits).
std::string FormValue(const std::string& text);
// "name=value&..." of the pairs, the values encoded.
std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields);
// Everything the program log holds so far (all daily files).
std::string ReadLogText(const TServiceState& state);

// Polls until the condition holds or about five seconds passed.
bool WaitUntil(const std::function<bool()>& condition);

// Page texts with every placeholder the server fills, so that tests can see what it put there.
inline const char* const kTestHomePage = "<title>#标题#</title>NAV[#顶部导航#]USER[#用户信息#]首页正文";
inline const char* const kTestClassMarkPage = "<title>#标题#</title>NAV[#顶部导航#]USER[#用户信息#]评分页";
inline const char* const kTestAboutPage = "<title>#标题#</title>NAV[#顶部导航#]关于・〜";
inline const char* const kTestLoginPage = "<title>#标题#</title>登录";
inline const char* const kTestRegisterPage = "<title>#标题#</title>注册";

class TWebServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TServiceState& State() { return School.State(); }
    THttpServerClassMark& Server() { return *School.State().Server; }
    THttpReply Get(const std::string& target, const std::string& cookie = {}) {
        return Fetch(Server().Port(), "GET", target, {}, cookie);
    }
    THttpReply Post(const std::string& target, const std::string& body, const std::string& cookie = {}) {
        return Fetch(Server().Port(), "POST", target, body, cookie);
    }
    void SetPage(const std::string& fileName, const std::string& content);
    // Restarts the service with another session time-out.
    void Restart(long long sessionTimeoutMs);

    TSchoolFixture School;
};

}  // namespace orvanta::test
