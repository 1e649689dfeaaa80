// An administrator sets a user's password (the console's 设置密码): the account's owner is not asked
// for the old one.
#pragma once

#include <string>

#include "storage/orvanta_db.h"

namespace orvanta {

// Stores passwordHash (HashPassword's form, never a password) as the account's password; false when
// the account is gone. Callable from any thread: the write runs in one immediate transaction under the
// main connection's lock. Storage errors throw ESQLite3.
[[nodiscard]] bool ResetUserPassword(TDBOrvanta& db, int userId, const std::string& passwordHash);

}  // namespace orvanta
