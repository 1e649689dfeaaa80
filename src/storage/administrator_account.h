// The operator's way in when no one can sign in as an administrator yet (a new school, a forgotten
// password): the server's command line makes or resets one account with a fresh random password.
#pragma once

#include <string>

#include "storage/orvanta_db.h"

namespace orvanta {

// Makes the user of that name an administrator with a new random password, creating the user when
// there is none (names compare without regard to letter case); returns the password, which is stored
// only as a hash. Refuses (std::invalid_argument) a name that is empty, longer than 20 characters or
// holds control characters. Storage errors propagate.
// Thread-safety: callable from any thread; the write holds the main connection's lock.
std::string ResetAdministrator(TDBOrvanta& db, const std::string& username);

}  // namespace orvanta
