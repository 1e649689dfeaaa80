// Signing in and out of the site and the app. A sign-in posts Username and Password and answers
// "204" (refused characters in the name), "201" (unknown name), "202" (wrong password), or on
// success starts a fresh session and answers the page to open ("Default.htm") for the site, or
// "200" + {"UserID":"..","UserType":"..","UserName":".."} for the app.
#pragma once

#include <string>

namespace orvanta {

class THttpSeverBase;
struct TRequestContext;

std::string SignIn(THttpSeverBase& host, TRequestContext& context, bool app);
// Marks the request's session "Offline"; a request without a session is left alone.
void SignOut(THttpSeverBase& host, TRequestContext& context);

}  // namespace orvanta
