// What the scoring category editor checks before it posts or deletes a Category row. Category
// names need not be unique.
#pragma once

#include "school/edited_row.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of both: callable from any thread; each query holds the main connection's lock.

// A name and a score scheme.
[[nodiscard]] TRowVerdict CheckCategoryPost(TDBOrvanta& db, const TEditedRow& row);
// A stored category stays while marks or detail rules refer to it.
[[nodiscard]] TRowVerdict CheckCategoryDelete(TDBOrvanta& db, const TEditedRow& row);

}  // namespace orvanta
