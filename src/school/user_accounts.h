// The school's user accounts as their owners see them: signing in, registering and keeping one's own
// data. Rights (ItemList, ClassList) and the user type are the administrators' business and are never
// changed here; a registration starts without any.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/dates.h"
#include "storage/orvanta_db.h"

namespace orvanta {

enum class TUserType { Teacher = 0, Student = 1, Administrator = 2 };

inline constexpr std::size_t kMinPasswordLength = 8;      // characters
inline constexpr std::size_t kMaxPasswordBytes = 128;     // argon2 takes any length; a post should not
inline constexpr std::size_t kMaxNoteLength = 2000;       // characters of the free-text note

// The data a person keeps about themselves, checked and ready to store.
// Thread-safety: a plain value.
struct TUserProfile {
    std::string Name, Sex = "男", ID, Duty, Address, Phone, EMail, QQ, WX, Note;
    std::optional<TDate> Birthday;
    int Photo = 0;  // 0, 1 or 2: the picture chosen on the form
};

// The same fields as they were posted, unchecked.
// Thread-safety: a plain value.
struct TProfileInput {
    std::string Name, Sex, ID, Duty, Address, Phone, EMail, QQ, WX, Birthday, Photo, Note;
};

// One account's row as the user-data page shows it.
// Thread-safety: a plain value.
struct TUserAccount {
    int UserID = 0;
    int UserType = 0;
    std::string Username;
    TUserProfile Profile;
};

// What a sign-in needs to know about a name.
// Thread-safety: a plain value.
struct TSignInRecord {
    int UserID = 0;
    int UserType = 0;
    std::string DisplayName;  // the person's name, else the user name
    std::string PasswordHash;
};

// A posted value that may not be stored: too long, a control character, a malformed e-mail address
// or date, a user name outside the allowed characters or a reserved one, a user type other than
// teacher or student.
class ERefusedUserData : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A password shorter than kMinPasswordLength characters or longer than kMaxPasswordBytes bytes.
class EUnacceptablePassword : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Another account's name equals the wanted one (compared as UserNameKey compares).
class EUserNameTaken : public std::runtime_error {
public:
    EUserNameTaken() : std::runtime_error("the user name is taken") {}
};

// Checks the posted fields: lengths by the columns' sizes, no control characters (the note may hold
// line breaks and tabs), e-mail and birthday as the site's script checks them; surrounding blanks are
// dropped. A sex other than 男 or 女 becomes 男, a picture other than 0, 1 or 2 becomes 0.
// Throws ERefusedUserData.
TUserProfile CheckedProfile(const TProfileInput& input);
// Throws ERefusedUserData unless the name may be taken by a new account (base/user_text.h).
void CheckNewUserName(std::string_view userName);
// Throws EUnacceptablePassword.
void CheckNewPassword(std::string_view password);
// "0" teacher and "1" student; anything else throws ERefusedUserData.
TUserType RegistrableUserType(std::string_view posted);

// Thread-safety of the functions below: callable from any thread; each takes the main connection's
// lock for its statements (the writes inside one immediate transaction). Storage errors throw ESQLite3.

// The account whose user name is exactly this one (the oldest, should there be several).
std::optional<TSignInRecord> FindSignInRecord(TDBOrvanta& db, const std::string& userName);
// Stamps the account's last sign-in time.
void RecordSignIn(TDBOrvanta& db, int userId);
// Whether any account's name equals this one as UserNameKey compares.
[[nodiscard]] bool IsUserNameTaken(TDBOrvanta& db, std::string_view userName);
// Creates an account with no rights and returns its UserID; throws EUserNameTaken when the name was
// taken meanwhile. passwordHash is the stored form (HashPassword), address the client's.
int CreateUserAccount(TDBOrvanta& db, TUserType type, const std::string& userName, const std::string& passwordHash,
                      const TUserProfile& profile, const std::string& address);
std::optional<TUserAccount> ReadUserAccount(TDBOrvanta& db, int userId);
// Stores the profile, and the password hash when one is given; false when the account is gone.
[[nodiscard]] bool UpdateUserProfile(TDBOrvanta& db, int userId, const TUserProfile& profile,
                                     const std::optional<std::string>& passwordHash);

}  // namespace orvanta
