// What the score scheme editor checks before it posts or deletes a ScoreScheme row.
#pragma once

#include "school/edited_row.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of both: callable from any thread; the delete's queries hold the main connection's
// lock. The row belongs to the caller's thread.

// First sets a Step of 0 or less (or an empty one) to 1 in the row, silently, so the row is judged
// with step 1. Then: a name; Min <= Max; Step <= Max; Max a multiple of Step; and, when Tag is not
// empty, one label per score from Min to Max in steps of Step ((Max - Min) / Step + 1 backtick-
// separated items, empty items counted).
[[nodiscard]] TRowVerdict CheckScoreSchemePost(TDBOrvanta& db, TEditedRow& row);
// A stored scheme stays while a category or a detail rule uses it.
[[nodiscard]] TRowVerdict CheckScoreSchemeDelete(TDBOrvanta& db, const TEditedRow& row);

}  // namespace orvanta
