// Registration and the user-data page of the site.
//
// Registration (POST /UserRegister) answers "209" while registration is off, when the client's
// address has used up its registrations for the hour, for a password shorter than 8 characters or
// longer than 128 bytes and when the account cannot be stored; "204" for refused data (a user type
// other than teacher or student, a user name outside the allowed characters or a reserved one, a field
// too long, a control character, a malformed e-mail address or birthday); "208" when the name is taken
// (without regard to letter case); else the new account is signed in and the answer is "Default.htm".
//
// The user-data update (POST /UserInfo) answers "203" to a guest, "204" for refused data (a new
// password included), "214" when it cannot be stored and "0" when it was stored. An empty password
// keeps the old one; the user name and type never change this way.
#pragma once

#include <string>

#include "school/user_accounts.h"

namespace orvanta {

class THttpSeverBase;
struct TRequestContext;

// Thread-safety of every function: runs on the request's connection thread; what it shares (the
// database, sessions, the quota, the log) locks for itself.
std::string RegisterUser(THttpSeverBase& host, TRequestContext& context);
std::string UpdateUserInfo(THttpSeverBase& host, TRequestContext& context);
// The user-data page of the signed-in user; a guest is sent to the sign-in page.
void ServeUserInfoPage(THttpSeverBase& host, TRequestContext& context);

// The page template with every user placeholder filled from the account, each value escaped for the
// place it stands in (element text, attribute value, textarea content).
std::string FillUserInfoPage(const std::string& page, const TUserAccount& account);

}  // namespace orvanta
