// The database questions the master-data checks ask: how many rows refer to a key, and whether
// another row already carries a name. Values always travel as bound parameters.
#pragma once

#include <string>
#include <string_view>

#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of the functions below: callable from any thread; each holds the main connection's
// lock for its one statement.

// The single integer a "select count(*) ..." statement gives. A statement that fails is logged and
// counts 0: a reference check that cannot ask lets the row through, a check that needs a row to
// exist rejects it.
[[nodiscard]] long long CountOrZero(TDBOrvanta& db, std::string_view sql, const TSqlParams& params);

// Whether a row of table other than the one keyed `key` has nameColumn equal to name, both sides
// without leading and trailing blanks (bytes up to the space, as Trim drops them). table and the
// columns are the program's own identifiers; name is the operator's text. A failure counts as free.
[[nodiscard]] bool NameTakenByOther(TDBOrvanta& db, std::string_view table, std::string_view keyColumn,
                                    std::string_view nameColumn, const std::string& name, long long key);

}  // namespace orvanta
