/*
 * Handles sign-up and a signed-in user's edit of their own profile, and fills the user-data page
 * template with the stored account. RegisterUser first takes one registration from the per-address
 * quota. It holds that registration in a TQuotaClaim, which gives it back on every exit unless the
 * account was actually created. The input then passes the name, password and profile checks before
 * the password is hashed, the row is inserted and a session is opened. UpdateUserInfo checks the
 * same profile and an optional new password, stores them, and refreshes the session's display
 * name. FillUserInfoPage replaces placeholders in a single left-to-right pass, with user text
 * escaped by PageValue.
 */
#include "web/accounts.h"

#include <string_view>
#include <utility>

#include "base/password_hash.h"
#include "base/text_helpers.h"
#include "base/user_text.h"
#include "web/http_server.h"
#include "web/router.h"
#include "web/sign_in.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

// Copies each profile field from the posted parameters under its form name without any checking;
// CheckedProfile does the refusing, and both the register and the update paths run it on this
// result.
TProfileInput ProfileInputOf(const TRequestParams& params) {
    TProfileInput input;
    input.Name = params.Value("Name");
    input.Sex = params.Value("Sex");
    input.ID = params.Value("ID");
    input.Duty = params.Value("Duty");
    input.Address = params.Value("Address");
    input.Phone = params.Value("Phone");
    input.EMail = params.Value("EMail");
    input.QQ = params.Value("QQ");
    input.WX = params.Value("WX");
    input.Birthday = params.Value("Birthday");
    input.Photo = params.Value("Photo");
    input.Note = params.Value("Note");
    return input;
}

std::string DisplayName(const std::string& userName, const TUserProfile& profile) {
    // An empty real name falls back to the account name, so user "u1" with no Name is shown as
    // "u1".
    return profile.Name.empty() ? userName : profile.Name;
}

// A user's text on the page: markup escaped, and "#" too, so that no value can take the shape of a
// placeholder that is filled after it (the navigation's).
std::string PageValue(std::string_view text) {
    std::string out;
    // The extra quarter is only a capacity hint for the longer escapes; the string still grows if
    // the text needs more.
    out.reserve(text.size() + text.size() / 4);
    std::size_t start = 0;
    // Splits the text at each '#', escaping the stretch before it and writing the hash as a
    // character reference. For "a#b" the loop adds escaped "a" and then "&#35;", leaving start at
    // 2; the tail "b" is escaped after the loop.
    for (std::size_t hash = text.find('#'); hash != std::string_view::npos; hash = text.find('#', start)) {
        out += HtmlEscape(text.substr(start, hash - start));
        out += "&#35;";
        start = hash + 1;
    }
    out += HtmlEscape(text.substr(start));
    return out;
}

// Yields the attribute that preselects a radio or check box, or an empty string.
const char* Checked(bool on) { return on ? "checked" : ""; }

// Returns the quota's registration unless the registration happened.
// Thread-safety: belongs to the request's thread; the quota locks for itself.
class TQuotaClaim {
public:
    TQuotaClaim(TRegistrationQuota& quota, std::string address) : Quota_(quota), Address_(std::move(address)) {}
    // Runs on every exit from RegisterUser after the claim is made, including the early "208"
    // return and each catch, so a failed sign-up does not count against the address.
    ~TQuotaClaim() {
        if (!Used_) Quota_.GiveBack(Address_);
    }
    TQuotaClaim(const TQuotaClaim&) = delete;
    TQuotaClaim& operator=(const TQuotaClaim&) = delete;
    // Called only once the account row exists; from then on the taken registration stays spent.
    void Used() { Used_ = true; }

private:
    TRegistrationQuota& Quota_;
    std::string Address_;
    bool Used_ = false;
};

}  // namespace

std::string RegisterUser(THttpSeverBase& host, TRequestContext& context) {
    TServiceState& state = host.State();
    // Registration that is switched off is answered like any other refusal, with "209".
    if (!state.AllowRegister) return "209";
    const std::string address = THttpSeverBase::ClientAddress(context);
    // When Take refuses, nothing was counted, so the code returns before a claim exists and
    // nothing is given back.
    if (!host.Registrations().Take(address)) return "209";
    // Made right after a successful Take, so every later return or exception releases the count.
    TQuotaClaim claim(host.Registrations(), address);
    try {
        const TUserType type = RegistrableUserType(context.Params.Value("UserType"));
        const std::string userName = Trim(context.Params.Value("Username"));
        // The checks throw rather than return a result; ERefusedUserData and EUnacceptablePassword
        // are turned into answers by the catches below.
        CheckNewUserName(userName);
        // Whatever may register must also pass the sign-in's screening of names.
        if (IsRefusedUserName(userName)) throw ERefusedUserData("user name refused by the sign-in");
        const std::string password = context.Params.Value("Password");
        CheckNewPassword(password);
        const TUserProfile profile = CheckedProfile(ProfileInputOf(context.Params));
        // Asked before the costly hash as well as inside the insert's transaction.
        if (IsUserNameTaken(*state.MainDb, userName)) return "208";
        const int userId =
            CreateUserAccount(*state.MainDb, type, userName, HashPassword(password), profile, address);
        claim.Used();
        LogTo(state.LogPtr(), "用户注册: 用户名 \"" + LogSafeText(userName) + "\" 类型 " +
                                  (type == TUserType::Student ? "学生" : "教师") + " 地址 " + address);
        // The session receives the new id, the type as an int and the display name; the returned
        // page name is where the client goes next.
        StartSession(host, context, userId, static_cast<int>(type), DisplayName(userName, profile));
        return "Default.htm";
    } catch (const ERefusedUserData&) {
        return "204";
    } catch (const EUnacceptablePassword&) {
        return "209";
    } catch (const EUserNameTaken&) {
        return "208";
    } catch (const std::exception& e) {
        LogTo(state.LogPtr(), std::string("用户注册失败: ") + e.what());
        return "209";
    }
}

std::string UpdateUserInfo(THttpSeverBase& host, TRequestContext& context) {
    // Only an online session carries a UserID to update.
    if (!THttpSeverBase::IsOnline(context)) return "203";
    TServiceState& state = host.State();
    const int userId = ToInt(context.SessionValue("UserID"));
    try {
        const TUserProfile profile = CheckedProfile(ProfileInputOf(context.Params));
        std::optional<std::string> passwordHash;
        const std::string password = context.Params.Value("Password");
        // An empty password keeps the stored hash: passwordHash stays empty, and UpdateUserProfile
        // is given no new one.
        if (!password.empty()) {
            CheckNewPassword(password);
            passwordHash = HashPassword(password);
        }
        // A false result is answered with the same code as a guest.
        if (!UpdateUserProfile(*state.MainDb, userId, profile, passwordHash)) return "203";
        // After a password change, the user's other sessions are dropped and only the current one
        // is kept.
        if (passwordHash) (void)host.Sessions().RemoveOtherSessionsOf(std::to_string(userId), context.SessionId);
        const std::optional<TUserAccount> account = ReadUserAccount(*state.MainDb, userId);
        // The user name is not posted here, so it is read back from the store to rebuild the shown
        // name.
        if (account) (void)host.Sessions().SetValue(context.SessionId, "UserName", DisplayName(account->Username, profile));
        return "0";
    } catch (const ERefusedUserData&) {
        return "204";
    } catch (const EUnacceptablePassword&) {
        return "204";
    } catch (const std::exception& e) {
        LogTo(state.LogPtr(), std::string("用户资料更新失败: ") + e.what());
        return "214";
    }
}

void ServeUserInfoPage(THttpSeverBase& host, TRequestContext& context) {
    std::optional<TUserAccount> account;
    // A session whose user can no longer be read is treated like a guest.
    if (THttpSeverBase::IsOnline(context))
        account = ReadUserAccount(*host.State().MainDb, ToInt(context.SessionValue("UserID")));
    if (!account) {
        RedirectGuestToSignIn(context, "UserInfo.htm");
        return;
    }
    host.WriteResponse(FillUserInfoPage(host.State().WebService->UserInfoPage(), *account), true, context);
}

std::string FillUserInfoPage(const std::string& page, const TUserAccount& account) {
    const TUserProfile& profile = account.Profile;
    // Each placeholder is paired with its finished replacement. Any stored sex other than "女",
    // empty included, checks the "#男#" choice.
    const std::pair<std::string_view, std::string> values[] = {
        {"#教师#", Checked(account.UserType == static_cast<int>(TUserType::Teacher))},
        {"#学生#", Checked(account.UserType == static_cast<int>(TUserType::Student))},
        {"#管理员#", account.UserType == static_cast<int>(TUserType::Administrator) ? "管理员" : ""},
        {"#用户名#", PageValue(account.Username)},
        {"#姓名#", PageValue(profile.Name)},
        {"#男#", Checked(profile.Sex != "女")},
        {"#女#", Checked(profile.Sex == "女")},
        {"#编号#", PageValue(profile.ID)},
        {"#职务#", PageValue(profile.Duty)},
        {"#地址#", PageValue(profile.Address)},
        {"#电话#", PageValue(profile.Phone)},
        {"#EMail#", PageValue(profile.EMail)},
        {"#QQ#", PageValue(profile.QQ)},
        {"#WX#", PageValue(profile.WX)},
        {"#出生日期#", profile.Birthday ? profile.Birthday->Short() : std::string()},
        {"#头像0#", Checked(profile.Photo == 0)},
        {"#头像1#", Checked(profile.Photo == 1)},
        {"#头像2#", Checked(profile.Photo == 2)},
        {"#个人说明#", PageValue(profile.Note)},
    };
    // One pass over the template: a value is never searched for placeholders again.
    std::string out;
    out.reserve(page.size() + 512);
    std::size_t i = 0;
    // At a '#', the placeholders are tried in table order and the first one matching at this
    // position is written out; any other character is copied as is.
    while (i < page.size()) {
        bool replaced = false;
        if (page[i] == '#') {
            for (const auto& [placeholder, value] : values) {
                // compare with a count running past the end compares only what remains, so a
                // placeholder cut off at the page's end does not match.
                if (page.compare(i, placeholder.size(), placeholder) == 0) {
                    out += value;
                    i += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += page[i++];
    }
    return out;
}

}  // namespace orvanta
