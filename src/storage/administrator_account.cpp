/*
 * Checks the trimmed name, then in one immediate transaction either gives the first
 * case-insensitive match UserType 2 and a new password hash, or inserts a user with that name.
 */
#include "storage/administrator_account.h"

#include <stdexcept>

#include "base/password_hash.h"
#include "base/text_helpers.h"
#include "storage/sqlite_db.h"

namespace orvanta {

namespace {

// Counts code points by skipping UTF-8 continuation bytes. A two-character Chinese name is 6 bytes
// but counts as 2.
std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string ResetAdministrator(TDBOrvanta& db, const std::string& username) {
    const std::string name = Trim(username);
    if (name.empty() || CodePoints(name) > 20) throw std::invalid_argument("用户名须为1到20个字符。");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) throw std::invalid_argument("用户名不能含有控制字符。");

    // The password is made and hashed before the transaction begins, so the lock covers only the
    // lookup and the write.
    const std::string password = RandomPassword(12);
    const TSqlParam hash(HashPassword(password));
    TSQLite3DB& connection = db.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    auto found = connection.Query("select UserID from User where lower(Username)=lower(?) order by UserID limit 1",
                                  {TSqlParam(name)});
    // When several names differ only in case, the lowest UserID is reset.
    const long long userId = found->Rewind() ? found->ReadInteger(0) : 0;
    if (userId > 0)
        connection.Execute("update User set UserType=2,Password=? where UserID=?", {hash, SqlInt(userId)});
    else
        connection.Execute("insert into User(Username,Password,Name,UserType,CreateDate) values(?,?,?,2,"
                           "julianday(datetime(\"now\",\"localtime\")))",
                           {TSqlParam(name), hash, TSqlParam(name)});
    transaction.Commit();
    return password;
}

}  // namespace orvanta
