// What every freshly opened main database gets before the site reads it: at start-up and after the
// console restored a backup over it.
#pragma once

#include "base/program_log.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Two cores serve twenty request threads: a few readers keep both busy without holding many page caches.
inline constexpr int kMainDbReaders = 4;

// The mark indexes, then WAL with the read connections. A step that fails is logged and the file served
// as it is: without the indexes every page still works, only slower (a full disk, a read-only copy), and
// without the readers (a file that cannot switch to WAL, a file system without shared memory) reads run
// on the writing connection, as before.
// Thread-safety: the caller's thread, while no request reads the database.
void PrepareMainDatabase(TDBOrvanta& database, TLogFile* log);

}  // namespace orvanta
