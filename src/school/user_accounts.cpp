/*
 * Checks and stores user accounts: it turns posted profile and sign-up fields into checked values
 * and reads and writes the User table. CheckedProfile yields a TUserProfile that ProfileParams
 * binds in one fixed column order, which the insert and the update statements share by position.
 * Each public storage call holds the connection lock while it runs, through a lock guard or an
 * immediate locked transaction. NameTakenLocked compares folded user names in code and expects
 * that lock already held. The name check and the insert run in one immediate transaction so that a
 * free name stays free until it is taken.
 */
#include "school/user_accounts.h"

#include "base/text_helpers.h"
#include "base/user_text.h"

namespace orvanta {

namespace {

// Julian day number of a date's midnight: the form the date columns hold (TDate::FromJulian reads it back).
double JulianOf(const TDate& date) { return static_cast<double>(date.Serial()) + 2415018.5; }

// Evaluated by the engine at each statement, giving local time in the same Julian-day form
// JulianOf writes.
const char* const kNow = "julianday(datetime(\"now\",\"localtime\"))";

// A field of at most maxLength characters without control characters, surrounding blanks dropped.
std::string CheckedField(const char* label, const std::string& value, std::size_t maxLength, bool multiLine) {
    // Control characters are looked for in the untrimmed value, so one in the surrounding blanks
    // is refused too.
    if (HasControlCharacters(value, multiLine)) throw ERefusedUserData(std::string(label) + ": control character");
    std::string trimmed = Trim(value);
    const auto length = CodePointCount(trimmed);
    // An empty field passes, since its count is 0; a value CodePointCount cannot count is refused
    // with the "too long" message.
    if (!length || *length > maxLength) throw ERefusedUserData(std::string(label) + ": too long");
    return trimmed;
}

TSqlParam OptionalText(const std::string& value) {
    // An empty text is stored as NULL, not as an empty string.
    return value.empty() ? TSqlParam(std::monostate{}) : TSqlParam(value);
}

TSqlParams ProfileParams(const TUserProfile& profile) {
    // The order here is the column order of both statements: ?4..?15 of the insert and ?1..?12 of
    // the update; Name and Sex are bound as text even when empty.
    return {TSqlParam(profile.Name),
            TSqlParam(profile.Sex),
            OptionalText(profile.ID),
            OptionalText(profile.Duty),
            OptionalText(profile.Address),
            OptionalText(profile.Phone),
            OptionalText(profile.EMail),
            OptionalText(profile.QQ),
            OptionalText(profile.WX),
            profile.Birthday ? TSqlParam(JulianOf(*profile.Birthday)) : TSqlParam(std::monostate{}),
            TSqlParam(std::to_string(profile.Photo)),
            OptionalText(profile.Note)};
}

// The caller must hold the connection lock; every user name is read and folded, one row at a time.
bool NameTakenLocked(TSQLite3DB& connection, const std::string& key) {
    // Folding is Unicode-wide, which the engine's lower() is not, so the comparison runs here; a
    // school has hundreds of accounts, not millions.
    auto table = connection.Query("select Username from User", TSqlParams{});
    for (table->Rewind(); !table->AtEnd(); table->MoveNext())
        if (UserNameKey(table->ReadTextOrEmpty(0)) == key) return true;
    return false;
}

}  // namespace

TUserProfile CheckedProfile(const TProfileInput& input) {
    TUserProfile profile;
    profile.Name = CheckedField("Name", input.Name, 20, false);
    profile.ID = CheckedField("ID", input.ID, 30, false);
    profile.Duty = CheckedField("Duty", input.Duty, 30, false);
    profile.Address = CheckedField("Address", input.Address, 50, false);
    profile.Phone = CheckedField("Phone", input.Phone, 30, false);
    profile.EMail = CheckedField("EMail", input.EMail, 30, false);
    profile.QQ = CheckedField("QQ", input.QQ, 30, false);
    profile.WX = CheckedField("WX", input.WX, 30, false);
    // Note alone may span lines and has its own length limit.
    profile.Note = CheckedField("Note", input.Note, kMaxNoteLength, true);
    // Only a non-empty e-mail is held to the address form.
    if (!profile.EMail.empty() && !IsEmailText(profile.EMail)) throw ERefusedUserData("EMail: not an address");
    const std::string birthday = CheckedField("Birthday", input.Birthday, 10, false);
    if (!birthday.empty()) {
        profile.Birthday = ParseClientDate(birthday);
        if (!profile.Birthday) throw ERefusedUserData("Birthday: not a date");
    }
    const std::string sex = Trim(input.Sex);
    // Any text other than the first of the two values becomes the second, so a blank or unknown
    // sex is stored as the second value.
    profile.Sex = sex == "女" ? "女" : "男";
    const std::string photo = Trim(input.Photo);
    // Only "1" and "2" are kept; anything else, blank included, becomes 0.
    profile.Photo = photo == "1" ? 1 : photo == "2" ? 2 : 0;
    return profile;
}

void CheckNewUserName(std::string_view userName) {
    // Whether the name is already taken is not checked here; CreateUserAccount does that under its
    // transaction.
    if (!IsUserNameText(userName)) throw ERefusedUserData("user name: characters or length");
    if (IsReservedUserName(userName)) throw ERefusedUserData("user name: reserved");
}

void CheckNewPassword(std::string_view password) {
    // The byte cap is applied first, so a long text is refused before it is counted.
    if (password.size() > kMaxPasswordBytes) throw EUnacceptablePassword("password too long");
    const auto length = CodePointCount(password);
    // A password that is no UTF-8 text at all is counted in bytes.
    if (length.value_or(password.size()) < kMinPasswordLength) throw EUnacceptablePassword("password too short");
}

TUserType RegistrableUserType(std::string_view posted) {
    const std::string type = Trim(posted);
    // Only these two types may register; anything else, blank included, is refused.
    if (type == "0") return TUserType::Teacher;
    if (type == "1") return TUserType::Student;
    throw ERefusedUserData("user type");
}

std::optional<TSignInRecord> FindSignInRecord(TDBOrvanta& db, const std::string& userName) {
    TSQLite3DB& connection = db.Connection();
    TConnectionLockGuard lock(connection);
    // The name is matched exactly, unlike the folded comparison of NameTakenLocked; with
    // duplicates the lowest UserID wins.
    auto table = connection.Query(
        "select UserID,UserType,Username,Name,Password from User where Username=?1 order by UserID limit 1",
        {TSqlParam(userName)});
    if (table->RowCount() == 0) return std::nullopt;
    TSignInRecord record;
    record.UserID = static_cast<int>(table->Integer("UserID"));
    record.UserType = static_cast<int>(table->Integer("UserType"));
    record.DisplayName = table->Text("Name");
    // An empty display name falls back to the sign-in name.
    if (record.DisplayName.empty()) record.DisplayName = table->Text("Username");
    record.PasswordHash = table->Text("Password");
    return record;
}

void RecordSignIn(TDBOrvanta& db, int userId) {
    TSQLite3DB& connection = db.Connection();
    TConnectionLockGuard lock(connection);
    connection.Execute(std::string("update User set LoginDate=") + kNow + " where UserID=?1", {SqlInt(userId)});
}

bool IsUserNameTaken(TDBOrvanta& db, std::string_view userName) {
    TSQLite3DB& connection = db.Connection();
    TConnectionLockGuard lock(connection);
    return NameTakenLocked(connection, UserNameKey(userName));
}

int CreateUserAccount(TDBOrvanta& db, TUserType type, const std::string& userName, const std::string& passwordHash,
                      const TUserProfile& profile, const std::string& address) {
    TSQLite3DB& connection = db.Connection();
    // The check and the insert in one immediate transaction: two registrations of one name cannot
    // both find it free.
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    if (NameTakenLocked(connection, UserNameKey(userName))) throw EUserNameTaken();
    // Type, name and hash take ?1..?3, the profile ?4..?15 and the address ?16, which fills the IP
    // column.
    TSqlParams params = {SqlInt(static_cast<int>(type)), TSqlParam(userName), TSqlParam(passwordHash)};
    for (TSqlParam& param : ProfileParams(profile)) params.push_back(std::move(param));
    params.push_back(TSqlParam(address));
    connection.Execute(std::string("insert into User(UserType,Username,Password,Name,Sex,ID,Duty,Address,Phone,EMail,"
                                   "QQ,WX,Birthday,Photo,Note,IP,CreateDate,ItemList,ClassList) values(?1,?2,?3,?4,?5,"
                                   "?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,") +
                           kNow + ",'','')",
                       params);
    // Read inside the same transaction, before commit, so it is the row this insert made.
    const int userId = static_cast<int>(connection.QueryInt64("select last_insert_rowid()"));
    transaction.Commit();
    return userId;
}

std::optional<TUserAccount> ReadUserAccount(TDBOrvanta& db, int userId) {
    TSQLite3DB& connection = db.Connection();
    TConnectionLockGuard lock(connection);
    auto table = connection.Query("select UserID,UserType,Username,Name,Sex,ID,Duty,Address,Phone,EMail,QQ,WX,"
                                  "Birthday,Photo,Note from User where UserID=?1",
                                  {SqlInt(userId)});
    if (table->RowCount() == 0) return std::nullopt;
    TUserAccount account;
    account.UserID = static_cast<int>(table->Integer("UserID"));
    account.UserType = static_cast<int>(table->Integer("UserType"));
    account.Username = table->Text("Username");
    TUserProfile& profile = account.Profile;
    profile.Name = table->Text("Name");
    // Normalised the same way as CheckedProfile, so a stored value other than the first becomes
    // the second.
    profile.Sex = table->Text("Sex") == "女" ? "女" : "男";
    profile.ID = table->Text("ID");
    profile.Duty = table->Text("Duty");
    profile.Address = table->Text("Address");
    profile.Phone = table->Text("Phone");
    profile.EMail = table->Text("EMail");
    profile.QQ = table->Text("QQ");
    profile.WX = table->Text("WX");
    const int birthday = table->ColumnIndex("Birthday");
    // A null or non-positive Birthday is read as no birthday.
    if (!table->IsNull(birthday) && table->ReadFloat(birthday) > 0)
        profile.Birthday = TDate::FromJulian(table->ReadFloat(birthday));
    const int photo = ToInt(Trim(table->Text("Photo")));
    // A stored photo outside 0..2 is shown as 0.
    profile.Photo = photo >= 0 && photo <= 2 ? photo : 0;
    profile.Note = table->Text("Note");
    return account;
}

bool UpdateUserProfile(TDBOrvanta& db, int userId, const TUserProfile& profile,
                       const std::optional<std::string>& passwordHash) {
    TSQLite3DB& connection = db.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    TSqlParams params = ProfileParams(profile);
    params.push_back(SqlInt(userId));
    connection.Execute("update User set Name=?1,Sex=?2,ID=?3,Duty=?4,Address=?5,Phone=?6,EMail=?7,QQ=?8,WX=?9,"
                       "Birthday=?10,Photo=?11,Note=?12 where UserID=?13",
                       params);
    // Zero changed rows means no user has that id; the function returns false without committing
    // and without writing the password.
    if (connection.ChangedRows() == 0) return false;
    // The password is written only when a new hash is given, inside the same transaction as the
    // profile.
    if (passwordHash)
        connection.Execute("update User set Password=?1 where UserID=?2", {TSqlParam(*passwordHash), SqlInt(userId)});
    transaction.Commit();
    return true;
}

}  // namespace orvanta
