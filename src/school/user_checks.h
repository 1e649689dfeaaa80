// What the console's user editor checks before it posts or deletes a User row, and the check of a new
// password typed twice. The stored password is only ever an argon2id hash (base/password_hash.h),
// which nothing here reads or writes.
#pragma once

#include <string_view>

#include "school/edited_row.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of the functions below: callable from any thread; each query holds the main
// connection's lock.

// In this order: a user name; the rules of new user names (user_accounts.h) when the name is not the
// one the stored row already has (names made before the rules, such as the demo school's "admin",
// stay editable); no other account with the same name, compared exactly as signing in finds a name
// (the trimmed name against the stored one); a person's name; a user type 0 (teacher), 1 (student) or
// 2 (administrator); and the last stored administrator keeps the type.
[[nodiscard]] TRowVerdict CheckUserPost(TDBOrvanta& db, const TEditedRow& row);
// A stored user stays while it is the last administrator, or a class names it as head teacher or
// monitor, or a mark names it as the marker.
[[nodiscard]] TRowVerdict CheckUserDelete(TDBOrvanta& db, const TEditedRow& row);

// A new password as typed twice: not empty, the length rules of user_accounts.h (counted as
// signing in counts: no trimming), both entries alike.
// Thread-safety: a pure function.
[[nodiscard]] TRowVerdict CheckNewPassword(std::string_view first, std::string_view second);

}  // namespace orvanta
