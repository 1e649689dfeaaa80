// Running statements on a connection: Execute, the queries, VACUUM and the journal mode.
#include "storage/sqlite_errors.h"

namespace orvanta {

using namespace sqlite_detail;

// The parameterless form binds an empty list, so any placeholder in the text keeps SQLite's
// default of NULL.
void TSQLite3DB::Execute(std::string_view sql) { Execute(sql, TSqlParams{}); }

// Only the first statement of the text is prepared, since no tail is kept, and it is stepped once;
// the finalizer releases it on every exit, including the throws below.
void TSQLite3DB::Execute(std::string_view sql, const TSqlParams& params) {
    RequireConnection();
    std::string text(sql);
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(Handle_, text.c_str(), -1, &raw, nullptr);
    TStatementPtr statement(raw);
    CheckResult(result);
    // Text with no statement in it, such as an empty string or only a comment, prepares with OK
    // but leaves a null handle.
    if (!raw) throw StatementError(Handle_, "Could not prepare SQL statement", sql);
    BindParams(Handle_, raw, params);
    result = sqlite3_step(raw);
    // SQLITE_ROW counts as success too, so a SELECT run here stops after its first row.
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) CheckResult(result);
}

void TSQLite3DB::ExecuteLocked(std::string_view sql) {
    // The guard does nothing when no lock name is set, which makes this the same as Execute.
    TConnectionLockGuard guard(*this);
    Execute(sql);
}

std::unique_ptr<TSQLiteTable> TSQLite3DB::Query(std::string_view sql) {
    return std::make_unique<TSQLiteTable>(*this, sql);
}

std::unique_ptr<TSQLiteTable> TSQLite3DB::Query(std::string_view sql, const TSqlParams& params) {
    return std::make_unique<TSQLiteTable>(*this, sql, params);
}

std::unique_ptr<TSQLiteTable> TSQLite3DB::QueryLocked(std::string_view sql) {
    TConnectionLockGuard guard(*this);
    return Query(sql);
}

// Reads column 0 of the first row, since a new table's cursor starts at row 0; an empty result
// gives 0.
long long TSQLite3DB::QueryInt64(std::string_view sql) {
    TSQLiteTable table(*this, sql);
    return table.RowCount() == 0 ? 0 : table.ReadInteger(0);
}

long long TSQLite3DB::QueryInt64Locked(std::string_view sql) {
    TConnectionLockGuard guard(*this);
    return QueryInt64(sql);
}

double TSQLite3DB::QueryFloat(std::string_view sql) {
    TSQLiteTable table(*this, sql);
    return table.RowCount() == 0 ? 0.0 : table.ReadFloat(0);
}

// Same pattern as QueryInt64; no rows gives the empty string.
std::string TSQLite3DB::QueryText(std::string_view sql) {
    TSQLiteTable table(*this, sql);
    return table.RowCount() == 0 ? std::string() : table.ReadTextOrEmpty(0);
}

std::string TSQLite3DB::QueryTextLocked(std::string_view sql) {
    TConnectionLockGuard guard(*this);
    return QueryText(sql);
}

void TSQLite3DB::Vacuum() { Execute("VACUUM;"); }

void TSQLite3DB::SetWalMode(bool wal) {
    RequireConnection();
    CheckResult(RunInternal(wal ? "PRAGMA journal_mode=WAL;" : "PRAGMA journal_mode=DELETE;"));
}

std::string TSQLite3DB::JournalMode() {
    RequireConnection();
    // Every statement of the pragma text runs in turn; the first row of any of them is the answer.
    const std::string text = "PRAGMA journal_mode;";
    const char* next = text.c_str();
    std::string value;
    bool found = false;
    // tail points past each prepared statement; a trailing blank or comment gives a null handle,
    // which is skipped, and a prepare failure ends the loop.
    while (next && *next && !found) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(Handle_, next, -1, &raw, &tail) != SQLITE_OK) break;
        TStatementPtr statement(raw);
        next = tail;
        if (!raw) continue;
        if (sqlite3_step(raw) == SQLITE_ROW) {
            const unsigned char* column = sqlite3_column_text(raw, 0);
            value = column ? reinterpret_cast<const char*>(column) : "";
            found = true;
        }
    }
    // No statement gave a row, which includes a prepare failure, so the error is raised with
    // SQLITE_NOTFOUND.
    if (!found) CheckResult(SQLITE_NOTFOUND);
    return value;
}

}  // namespace orvanta
