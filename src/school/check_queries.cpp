/*
 * Runs the count queries of the master-data checks under the main connection's lock and turns a
 * storage error into a logged 0. It also builds the name-uniqueness query from quoted identifiers.
 */
#include "school/check_queries.h"

#include "base/text_helpers.h"

namespace orvanta {

namespace {

// The bytes Trim drops, for the engine's trim(X,Y): every control byte and the space.
std::string TrimmedBytes() {
    std::string bytes;
    // Bytes 1 through 32: the control bytes and the space, with byte 0 left out.
    for (char c = 1; c <= ' '; ++c) bytes += c;
    return bytes;
}

}  // namespace

long long CountOrZero(TDBOrvanta& db, std::string_view sql, const TSqlParams& params) {
    TSQLite3DB& connection = db.Connection();
    try {
        TConnectionLockGuard lock(connection);
        auto table = connection.Query(sql, params);
        return table->Rewind() ? table->ReadInteger(0) : 0;
    } catch (const ESQLite3& error) {
        db.LogError(error.what());
        return 0;
    }
}

bool NameTakenByOther(TDBOrvanta& db, std::string_view table, std::string_view keyColumn,
                      std::string_view nameColumn, const std::string& name, long long key) {
    // Built once and bound as ?3, so trim() on the stored name drops the same bytes that Trim
    // drops from the typed one; " Grade 1\t" matches "Grade 1".
    static const std::string blanks = TrimmedBytes();
    const std::string column = QuoteIdentifier(std::string(nameColumn));
    const std::string sql = "select count(*) from " + QuoteIdentifier(std::string(table)) + " where trim(" +
                            column + ",?3)=?1 and " + QuoteIdentifier(std::string(keyColumn)) + "<>?2";
    return CountOrZero(db, sql, {TSqlParam(Trim(name)), SqlInt(key), TSqlParam(blanks)}) > 0;
}

}  // namespace orvanta
