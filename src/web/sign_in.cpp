#include "web/sign_in.h"

#include <Poco/Net/HTTPServerResponse.h>

#include "base/password_hash.h"
#include "base/text_helpers.h"
#include "web/http_server.h"
#include "web/router.h"

namespace orvanta {

std::string SignIn(THttpSeverBase& host, TRequestContext& context, bool app) {
    std::string userName = Trim(context.Params.Value("Username"));
    std::string password = context.Params.Value("Password");
    if (IsRefusedUserName(userName)) return "204";
    if (userName.empty()) return "201";

    TServiceState& state = host.State();
    TSQLite3DB& db = state.MainDb->Connection();
    std::string userId, userType, displayName, storedHash;
    {
        TConnectionLockGuard lock(db);
        auto table = db.Query("select UserID,UserType,Username,Name,Password from User where Username=?1 "
                              "order by UserID limit 1",
                              {TSqlParam(userName)});
        if (table->RowCount() == 0) return "201";
        userId = std::to_string(table->Integer("UserID"));
        userType = std::to_string(table->Integer("UserType"));
        displayName = table->Text("Name");
        if (displayName.empty()) displayName = table->Text("Username");
        storedHash = table->Text("Password");
    }
    if (!VerifyPassword(storedHash, password)) return "202";

    try {
        TConnectionLockGuard lock(db);
        db.Execute("update User set LoginDate=julianday(datetime(\"now\",\"localtime\")) where UserID=" + userId);
    } catch (const std::exception& e) {
        LogTo(state.LogPtr(), e.what());
    }

    // A new id on every sign-in, so that an id known before signing in is worth nothing after it.
    if (!context.SessionId.empty()) host.Sessions().Remove(context.SessionId);
    TSessionStore::TValues values{
        {"Status", "Online"}, {"UserID", userId}, {"UserType", userType}, {"UserName", displayName}};
    context.SessionId = host.Sessions().Create(values);
    context.Session = values;
    context.Response.add("Set-Cookie", TSessionStore::CookieFor(context.SessionId));

    if (!app) return "Default.htm";
    return "200{\"UserID\":\"" + userId + "\",\"UserType\":\"" + userType + "\",\"UserName\":\"" +
           JsonStringContent(displayName) + "\"}";
}

void SignOut(THttpSeverBase& host, TRequestContext& context) {
    if (context.SessionId.empty()) return;
    // A session that expired meanwhile is signed out already: there is nothing left to mark.
    (void)host.Sessions().SetValue(context.SessionId, "Status", "Offline");
    if (context.Session) (*context.Session)["Status"] = "Offline";
}

}  // namespace orvanta
