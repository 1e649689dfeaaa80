/*
 * Handles signing in and out for the site and the app. SignIn checks the name and asks the host's
 * throttle to admit the attempt. It then looks the user up and verifies the password, reports the
 * outcome to the throttle through a TSignInAttempt, and starts a session with StartSession. A
 * guest sent away by RedirectGuestToSignIn carries the wanted page in a short-lived cookie. After
 * a site sign-in, ReturnPageAfterSignIn maps that cookie to an allow-listed page, and SignIn
 * expires it.
 */
#include "web/sign_in.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NameValueCollection.h>

#include "base/password_hash.h"
#include "base/text_helpers.h"
#include "base/user_text.h"
#include "school/user_accounts.h"
#include "web/http_server.h"
#include "web/router.h"

namespace orvanta {

namespace {

// The pages a sign-in may send the browser back to.
const char* const kReturnPages[] = {"ClassMark.htm", "UserInfo.htm", "Statistics.htm", "Duty.htm"};

// Builds the Set-Cookie value of the return cookie: Max-Age 600 keeps it for ten minutes, and
// expire sends an empty value with Max-Age 0 so the browser drops it.
std::string ReturnCookie(const std::string& value, bool expire) {
    return std::string(kReturnCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
           (expire ? "0" : "600");
}

// One admitted attempt of the throttle: abandoned unless it ends as a failure or a success.
// Thread-safety: belongs to the request's thread; the throttle locks for itself.
class TSignInAttempt {
public:
    // SignIn constructs this only after Admit has let the attempt in. Each admitted attempt is
    // then reported once: as Failed, as Succeeded, or, when neither ran because of an early return
    // or an exception, as Abandoned by the destructor.
    TSignInAttempt(TSignInThrottle& throttle, std::string nameKey, std::string address)
        : Throttle_(throttle), NameKey_(std::move(nameKey)), Address_(std::move(address)) {}
    ~TSignInAttempt() {
        if (!Finished_) Throttle_.Abandoned(NameKey_, Address_);
    }
    TSignInAttempt(const TSignInAttempt&) = delete;
    TSignInAttempt& operator=(const TSignInAttempt&) = delete;

    // Marks the attempt finished before telling the throttle, so the destructor does not report it
    // a second time; answers what the failure started, for LogFailure.
    TSignInThrottle::TFailureNews Failed() {
        Finished_ = true;
        return Throttle_.Failed(NameKey_, Address_);
    }
    void Succeeded() {
        Finished_ = true;
        Throttle_.Succeeded(NameKey_, Address_);
    }

private:
    TSignInThrottle& Throttle_;
    std::string NameKey_, Address_;
    bool Finished_ = false;
};

// Audit lines: who was throttled and from where (a password never reaches the log).
void LogFailure(TLogFile* log, const TSignInThrottle::TFailureNews& news, const std::string& userName,
                const std::string& address) {
    const std::string who = "用户名 \"" + LogSafeText(userName) + "\" 地址 " + address;
    if (news.NameThrottleStarted) LogTo(log, "登录失败次数过多，暂停该用户名的登录: " + who);
    if (news.AddressThrottleStarted) LogTo(log, "登录失败次数过多，暂停该地址的登录: " + who);
    if (news.BeyondLimit) LogTo(log, "登录受限后再次失败: " + who);
}

}  // namespace

std::string SignIn(THttpSeverBase& host, TRequestContext& context, bool app) {
    std::string userName = Trim(context.Params.Value("Username"));
    const std::string password = context.Params.Value("Password");
    if (IsRefusedUserName(userName)) return "204";
    if (userName.empty()) return "201";

    TServiceState& state = host.State();
    const std::string address = THttpSeverBase::ClientAddress(context);
    const std::string nameKey = TSignInThrottle::NameKey(userName);
    // Refused before the user lookup or any password check, so a throttled name or address costs
    // no hashing.
    if (!host.SignInThrottle().Admit(nameKey, address)) return "206";
    TSignInAttempt attempt(host.SignInThrottle(), nameKey, address);

    std::optional<TSignInRecord> record = FindSignInRecord(*state.MainDb, userName);
    if (!record) {
        // An unknown name still goes through a password verification against a dummy hash before
        // it counts as a failure, as a known name with a wrong password does.
        VerifyAgainstDummyHash(password);
        LogFailure(state.LogPtr(), attempt.Failed(), userName, address);
        return "201";
    }
    if (!VerifyPassword(record->PasswordHash, password)) {
        LogFailure(state.LogPtr(), attempt.Failed(), userName, address);
        return "202";
    }
    attempt.Succeeded();

    // A failure to record the sign-in is logged and does not stop the session from starting.
    try {
        RecordSignIn(*state.MainDb, record->UserID);
    } catch (const std::exception& e) {
        LogTo(state.LogPtr(), e.what());
    }
    StartSession(host, context, record->UserID, record->UserType, record->DisplayName);

    // ReturnPageAfterSignIn reads the return cookie from the request, so expiring it in the
    // response does not change this answer.
    if (!app) {
        Poco::Net::NameValueCollection cookies;
        context.Request.getCookies(cookies);
        // The way back is used once.
        if (cookies.has(kReturnCookieName)) context.Response.add("Set-Cookie", ReturnCookie("", true));
        return ReturnPageAfterSignIn(context);
    }
    // The display name goes through JsonStringContent, so quotes or backslashes in it cannot break
    // the JSON; the ids are plain digits.
    return "200{\"UserID\":\"" + std::to_string(record->UserID) + "\",\"UserType\":\"" +
           std::to_string(record->UserType) + "\",\"UserName\":\"" + JsonStringContent(record->DisplayName) + "\"}";
}

void StartSession(THttpSeverBase& host, TRequestContext& context, int userId, int userType,
                  const std::string& displayName) {
    // A new id on every sign-in, so that an id known before signing in is worth nothing after it.
    if (!context.SessionId.empty()) host.Sessions().Remove(context.SessionId);
    TSessionStore::TValues values{{"Status", "Online"},
                                  {"UserID", std::to_string(userId)},
                                  {"UserType", std::to_string(userType)},
                                  {"UserName", displayName}};
    // The new id and the values are written back into the context, so later steps of this same
    // request see the user as signed in.
    context.SessionId = host.Sessions().Create(values);
    context.Session = values;
    context.Response.add("Set-Cookie", TSessionStore::CookieFor(context.SessionId));
}

void SignOut(THttpSeverBase& host, TRequestContext& context) {
    // Removes the server-side session first, then clears the request's copy so the rest of the
    // request treats the client as a guest.
    if (!context.SessionId.empty()) host.Sessions().Remove(context.SessionId);
    context.SessionId.clear();
    context.Session.reset();
    context.Response.add("Set-Cookie", TSessionStore::ExpiredCookie());
}

void RedirectGuestToSignIn(TRequestContext& context, const std::string& page) {
    // The page is stored as given; only the allow-list in ReturnPageAfterSignIn decides whether it
    // is ever used.
    context.Response.add("Set-Cookie", ReturnCookie(page, false));
    context.Response.redirect("Login.htm", Poco::Net::HTTPResponse::HTTP_FOUND);
}

std::string ReturnPageAfterSignIn(const TRequestContext& context) {
    Poco::Net::NameValueCollection cookies;
    context.Request.getCookies(cookies);
    if (!cookies.has(kReturnCookieName)) return "Default.htm";
    const std::string wanted = cookies.get(kReturnCookieName);
    // Compares without regard to ASCII case and answers the allow-list's own string. For example,
    // a cookie of statistics.htm yields Statistics.htm, while any other value falls through to
    // Default.htm.
    for (const char* page : kReturnPages)
        if (EqualsIgnoringAsciiCase(wanted, page)) return page;
    return "Default.htm";
}

}  // namespace orvanta
