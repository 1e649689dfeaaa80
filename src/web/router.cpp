// The request dispatcher of the class-scoring site: route names, the route table and its replies.
#include "web/router.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "web/accounts.h"
#include "web/duty_routes.h"
#include "web/http_server.h"
#include "web/request_guard.h"
#include "web/sign_in.h"
#include "web/statistics_routes.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

// Only the four characters that can break out of the quoted text are replaced.
std::string EscapePathForPage(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    // E.g. the path /a"<b becomes /a&quot;&lt;b, so it can sit inside the page's quoted text
    // without closing the quote or opening a tag.
    for (char c : path) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

using THandler = std::function<void(THttpSeverBase& host, TRequestContext& context)>;

// One handler may answer several names, as the four spellings of the home page do.
struct TRoute {
    std::vector<std::string> Names;  // lower-cased
    THandler Handler;
};

// Dereferenced without a check, so the host's state must hold a web service before any route runs.
TWebService& Service(THttpSeverBase& host) { return *host.State().WebService; }

// Raw and Page differ only in the flag they pass to WriteResponse; Page carries the site's HTML
// pages and Raw the replies to scripts and the app.
void Raw(THttpSeverBase& host, TRequestContext& context, const std::string& text) {
    host.WriteResponse(text, false, context);
}

void Page(THttpSeverBase& host, TRequestContext& context, const std::string& text) {
    host.WriteResponse(text, true, context);
}

void Redirect(TRequestContext& context, const std::string& location) {
    // The location is relative for most routes, so the browser resolves it against the current
    // path.
    context.Response.redirect(location, Poco::Net::HTTPResponse::HTTP_FOUND);
}

// Both submission routes write marks one request at a time; SaveClassMarks takes the main connection's
// lock itself, and only for a submission that passed every check that needs no database.
std::string SubmitMarks(THttpSeverBase& host, TRequestContext& context, bool app) {
    return Service(host).SaveClassMarks(THttpSeverBase::UserNumber(context), context.Params, app);
}

void ServeStaticOrNotFound(THttpSeverBase& host, TRequestContext& context, const std::string& routeName) {
    // An empty path means no file matched; the not-found page then quotes the request's own path
    // rather than the lower-cased route name.
    std::filesystem::path file = Service(host).ResolveStaticFile(routeName);
    if (!file.empty()) {
        // Inline asks the browser to show the file instead of saving it.
        context.Response.set("Content-Disposition", "inline");
        context.Response.sendFile(file.string(), ContentTypeForFile(file));
        return;
    }
    Page(host, context, TWebService::WrapHtmlPage(kNotFoundTitle, NotFoundBody(context.Path)));
}

const std::vector<TRoute>& RouteTable() {
    // Built once on the first call, even when calls are concurrent, and searched in order by
    // DoCommandGet.
    static const std::vector<TRoute> routes = {
        {{"app_version"},
         [](auto& host, auto& context) {
             Raw(host, context, Service(host).BuildAppVersion(THttpSeverBase::IsOnline(context)));
         }},
        {{"app_authorizeuser"},
         [](auto& host, auto& context) { Raw(host, context, SignIn(host, context, true)); }},
        {{"app_register"}, [](auto& host, auto& context) { Raw(host, context, "211"); }},
        {{"app_updateuser"}, [](auto& host, auto& context) { Raw(host, context, "210"); }},
        {{"app_getuser"}, [](auto& host, auto& context) { Raw(host, context, "210"); }},
        {{"app_logout"},
         [](auto& host, auto& context) {
             // The app's fixed reply, and its session ends as the site's does.
             SignOut(host, context);
             Raw(host, context, "210");
         }},
        {{"app_gethome"},
         [](auto& host, auto& context) {
             Raw(host, context,
                 Service(host).BuildAppHome(THttpSeverBase::UserNumber(context), context.Params));
         }},
        {{"app_getreport"}, [](auto& host, auto& context) { Raw(host, context, "807"); }},
        {{"app_mark"},
         [](auto& host, auto& context) {
             Raw(host, context,
                 Service(host).BuildAppMark(THttpSeverBase::UserNumber(context), context.Params));
         }},
        {{"app_submark"}, [](auto& host, auto& context) { Raw(host, context, "808"); }},
        {{"app_getunscored"},
         [](auto& host, auto& context) {
             Raw(host, context,
                 Service(host).BuildAppUnscored(THttpSeverBase::UserNumber(context), context.Params));
         }},
        {{"app_postmark"},
         [](auto& host, auto& context) {
             std::string reply;
             // An app POST with parameters gets SaveClassMarks' reply followed by "0". Without
             // parameters, including any GET whose parameters GuardRequest dropped, the reply is
             // "405" followed by "1" or "0" from IsOnline.
             if (!context.Params.Empty())
                 reply = SubmitMarks(host, context, true) + "0";
             else
                 reply = std::string("405") + (THttpSeverBase::IsOnline(context) ? "1" : "0");
             Raw(host, context, reply);
         }},
        {{"default.htm", "default.html", "home.htm", "home.html"},
         [](auto& host, auto& context) {
             // A count that cannot be read is a storage error like any other (logged, HTTP 500), not
             // a school without classes.
             if (host.State().MainDb->Connection().QueryInt64Locked("select Count(*) from Class") != 0)
                 Page(host, context, Service(host).HomePage());
             else
                 Redirect(context, "About.htm");
         }},
        {{"classmark.htm"},
         [](auto& host, auto& context) {
             // Guests go through RedirectGuestToSignIn, which is given this page's name.
             if (THttpSeverBase::IsOnline(context))
                 Page(host, context, Service(host).ClassMarkPage());
             else
                 RedirectGuestToSignIn(context, "ClassMark.htm");
         }},
        {{"userinfo.htm"}, [](auto& host, auto& context) { ServeUserInfoPage(host, context); }},
        {{"statistics.htm"}, [](auto& host, auto& context) { ServeStatisticsPage(host, context); }},
        {{"export_report"}, [](auto& host, auto& context) { ServeReportDownload(host, context); }},
        {{"duty.htm"}, [](auto& host, auto& context) { ServeDutyPage(host, context); }},
        {{"about.htm"}, [](auto& host, auto& context) { Page(host, context, Service(host).AboutPage()); }},
        {{"login.htm"}, [](auto& host, auto& context) { Page(host, context, Service(host).LoginPage()); }},
        {{"register.htm"},
         [](auto& host, auto& context) {
             // With registration turned off, the register page redirects to the home page instead
             // of showing the form.
             if (host.State().AllowRegister)
                 Page(host, context, Service(host).RegisterPage());
             else
                 Redirect(context, "Default.htm");
         }},
        {{"get_homepage"},
         [](auto& host, auto& context) {
             Raw(host, context,
                 Service(host).BuildHomePage(THttpSeverBase::UserNumber(context), context.Params));
         }},
        {{"get_homepage_report"},
         [](auto& host, auto& context) {
             Raw(host, context,
                 Service(host).BuildHomeReport(THttpSeverBase::UserNumber(context), context.Params));
         }},
        // The account routes answer a request without parameters (a GET among them) with their page.
        {{"authorizeuser"},
         [](auto& host, auto& context) {
             if (context.Params.Empty())
                 Redirect(context, "Login.htm");
             else
                 Raw(host, context, SignIn(host, context, false));
         }},
        {{"userregister"},
         [](auto& host, auto& context) {
             if (context.Params.Empty())
                 Redirect(context, "Register.htm");
             else
                 Raw(host, context, RegisterUser(host, context));
         }},
        {{"userinfo"},
         [](auto& host, auto& context) {
             if (context.Params.Empty())
                 Redirect(context, "UserInfo.htm");
             else
                 Raw(host, context, UpdateUserInfo(host, context));
         }},
        {{"get_classmarkpage"},
         [](auto& host, auto& context) {
             // A CreateDate that is absent or that TDate::Parse rejects is replaced by today's
             // short date before the page is built.
             std::string createDate = context.Params.Value("CreateDate");
             if (!TDate::Parse(createDate)) createDate = TDate::Today().Short();
             // Period and CategoryID go through ToInt whether present or not.
             int period = ToInt(context.Params.Value("Period"));
             int categoryId = ToInt(context.Params.Value("CategoryID"));
             Raw(host, context,
                 Service(host).BuildClassMarkPage(THttpSeverBase::UserNumber(context), categoryId, createDate,
                                                  period));
         }},
        {{"postclassmark"},
         [](auto& host, auto& context) {
             // Same pattern as the account routes: a request without parameters goes to the
             // class-mark page, any other is a submission.
             if (context.Params.Empty())
                 Redirect(context, "classmark.htm");
             else
                 Raw(host, context, SubmitMarks(host, context, false));
         }},
        {{"logout"},
         [](auto& host, auto& context) {
             // Signs out whatever the request method is, then sends the browser to the home page.
             SignOut(host, context);
             Redirect(context, "Default.htm");
         }},
        // The phone client lives in the site's m/ folder. Its address is the folder itself (the start
        // address of the installed app), so the folder serves its index.html; no other folder of the
        // site has a default document.
        {{"m"}, [](auto&, auto& context) { Redirect(context, "/m/"); }},
        {{"m/"}, [](auto& host, auto& context) { ServeStaticOrNotFound(host, context, "m/index.html"); }},
    };
    return routes;
}

}  // namespace

std::string RouteName(std::string_view path) {
    // The path keeps its leading slash, which substr(1) drops; e.g. "/ClassMark.htm" becomes
    // "classmark.htm", and routing ignores letter case.
    if (path.empty() || path == "/" || path == "\\") return "default.htm";
    return LowerAscii(path.substr(1));
}

std::string NotFoundBody(std::string_view path) {
    // The path comes from the request and is placed in quoted page text, so it is escaped first.
    return "<table width=100% height=100%><tr><td align=center valign=middle><table><tr><td><H1>HTTP 404 - "
           "未找到文件</H1>您要查看的网页文件“" +
           EscapePathForPage(path) +
           "”可能已被删除、名称已被更改，或者暂时不可用。</td></tr></table><br><br><br><br></td></tr></table>";
}

std::string ContentTypeForFile(const std::filesystem::path& file) {
    static const std::vector<std::pair<std::string, std::string>> types = {
        {".htm", "text/html"},
        {".html", "text/html"},
        {".css", "text/css"},
        {".js", "application/javascript"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".bmp", "image/bmp"},
        {".ico", "image/x-icon"},
        {".svg", "image/svg+xml"},
        {".webp", "image/webp"},
        {".txt", "text/plain"},
        {".xml", "text/xml"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".mjs", "text/javascript"},
        {".pdf", "application/pdf"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".zip", "application/zip"},
        {".rar", "application/x-rar-compressed"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".swf", "application/x-shockwave-flash"},
    };
    // The client script has no extension; it is GBK text.
    if (LowerAscii(file.filename().string()) == "inc") return "application/javascript;charset=GB2312";
    std::string extension = LowerAscii(file.extension().string());
    // A linear scan in table order; e.g. "Photo.JPG" lowers to ".jpg" and gives image/jpeg, and a
    // name without an extension gives empty text and falls through to octet-stream.
    for (const auto& [ext, type] : types)
        if (ext == extension) return type;
    return "application/octet-stream";
}

// Refuses a user name that contains any one-character entry of ReservedWords other than the three
// allowed, or a run of letters and digits equal to an entry of SqlKeywords; longer ReservedWords
// entries are not checked here.
bool IsRefusedUserName(std::string_view userName) {
    // ".", "_" and "-" are allowed in user names (and only there).
    for (const std::string& word : ReservedWords)
        if (word.size() == 1 && word != "." && word != "_" && word != "-" &&
            userName.find(word[0]) != std::string_view::npos)
            return true;
    std::string lowered = LowerAscii(userName);
    auto isWordChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    std::size_t i = 0;
    // Words are maximal runs of a-z and 0-9 after lower-casing. E.g. if SqlKeywords held "select",
    // "my_select" would split into "my" and "select" and be refused, while "selection" is one word
    // and passes.
    while (i < lowered.size()) {
        if (!isWordChar(lowered[i])) {
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < lowered.size() && isWordChar(lowered[i])) ++i;
        std::string_view word(lowered.data() + start, i - start);
        for (const std::string& keyword : SqlKeywords)
            if (word == keyword) return true;
    }
    return false;
}

// Dispatches a request: it sets the Server header, applies the guard, then calls the first table
// entry that names the route, or else the static fallback.
void THttpServerClassMark::DoCommandGet(TRequestContext& context) {
    // Set first, so the 403 reply carries the header too.
    context.Response.set("Server", kRoutedServerName);
    std::string routeName = RouteName(context.Path);
    // A forbidden POST never reaches a handler, while a write route reached by GET proceeds with
    // its parameters already emptied.
    if (GuardRequest(context, routeName) == TGuardVerdict::Forbidden) {
        context.Response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_FORBIDDEN);
        Raw(*this, context, "403 Forbidden");
        return;
    }
    // Each name appears in one entry only, so the first match is the only match.
    for (const TRoute& route : RouteTable()) {
        if (std::find(route.Names.begin(), route.Names.end(), routeName) != route.Names.end()) {
            route.Handler(*this, context);
            return;
        }
    }
    // Unmatched names reach ServeStaticOrNotFound still lower-cased.
    ServeStaticOrNotFound(*this, context, routeName);
}

}  // namespace orvanta
