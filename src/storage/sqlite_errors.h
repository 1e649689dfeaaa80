// Error texts and small engine helpers shared by the files of the connection layer.
#pragma once

#include <sqlcipher/sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "storage/sqlite_db.h"

namespace orvanta::sqlite_detail {

// "SQLite3 Error %d - %s" with the engine's message, or "SQLite3 Error %d" without a handle.
ESQLite3 EngineError(sqlite3* handle, int resultCode);

// The statement-error form: message, a blank, the SQL in double quotes, " : " and the detail. Without
// an explicit detail the engine's message is used, or "No message" when the connection reports no error.
ESQLite3 StatementError(sqlite3* handle, const std::string& message, std::string_view sql,
                        const char* detail = nullptr);

// The fully expanded form of a file path, as the runtime's file errors name it.
std::string ExpandedPath(const std::string& path);

// Thread-safety: belongs to the thread that made it.
struct TStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatementPtr = std::unique_ptr<sqlite3_stmt, TStatementFinalizer>;

// Binds the parameters 1..n in order; a bind failure raises the engine's error.
void BindParams(sqlite3* handle, sqlite3_stmt* statement, const TSqlParams& params);

// Prepares the whole text, steps its first statement once and finalizes it. The result is the
// finalize code when non-zero, otherwise the step code with SQLITE_ROW and SQLITE_DONE counted as OK.
[[nodiscard]] int RunOnce(sqlite3* handle, std::string_view sql);

// Encrypts the plain database file at path with the key: the content is exported into a new keyed file
// beside it, which then replaces the old file. A file that cannot be read without a key (an encrypted
// file with another key, or no database at all) raises the engine's error and stays untouched. Returns
// the journal mode the plain file had, so the caller can restore it.
std::string EncryptPlainFile(const std::string& path, int flags, const std::string& vfs, int busyTimeout,
                             const std::string& key);

// Every commit waits until its pages are on the disk, so a mark the server acknowledged survives a
// power cut (in WAL mode too, where NORMAL would keep the last commits only in the page cache). The
// pragma reads the schema, so with a key it is also where a wrong key or a plain file shows.
inline constexpr const char* kFullSynchronous = "PRAGMA synchronous=FULL;";

// Creates a missing database file empty with mode 0600 before the engine opens it: the engine would
// make it 0644 less the umask, and its -journal, -wal and -shm files take the database file's mode.
// A name that is no plain file name (":memory:", a URI) or a file that exists is left alone (never
// opened: see the definition); a failure is left for the engine's own open to report.
void CreateOwnerOnlyFile(const std::string& path, int flags);

// Registers chinese_asc and chinese_desc on a connection; returns the engine's result code.
[[nodiscard]] int RegisterChineseCollations(sqlite3* handle);

}  // namespace orvanta::sqlite_detail
