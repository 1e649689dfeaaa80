// Signing in and out of the site and the app. A sign-in posts Username and Password and answers
// "204" (refused characters in the name), "206" (too many failures for the name or the address: try
// later; answered before any password check), "201" (unknown name), "202" (wrong password), or on
// success starts a fresh session and answers the page to open for the site ("Default.htm", or the page
// a guest was sent away from, see RedirectGuestToSignIn), or "200" +
// {"UserID":"..","UserType":"..","UserName":".."} for the app.
#pragma once

#include <string>

namespace orvanta {

class THttpSeverBase;
struct TRequestContext;

// The cookie that remembers, for a guest sent to the sign-in page, the page to come back to.
inline constexpr const char* kReturnCookieName = "OrvantaReturn";

// Thread-safety of every function: runs on the request's connection thread; what it shares (sessions,
// the sign-in throttle, the database, the log) locks for itself.
std::string SignIn(THttpSeverBase& host, TRequestContext& context, bool app);
// Ends the request's session on the server and expires the session cookie.
void SignOut(THttpSeverBase& host, TRequestContext& context);
// Replaces the request's session (if any) by a new signed-in one and hands its cookie to the client.
void StartSession(THttpSeverBase& host, TRequestContext& context, int userId, int userType,
                  const std::string& displayName);
// Sends a guest to Login.htm, remembering page (one of the pages a sign-in may return to) for 10 minutes.
void RedirectGuestToSignIn(TRequestContext& context, const std::string& page);
// The page a site sign-in answers: the remembered page when it is one a sign-in may return to, else
// Default.htm. The cookie's text itself is never answered, only the allow-list's own spelling.
std::string ReturnPageAfterSignIn(const TRequestContext& context);

}  // namespace orvanta
