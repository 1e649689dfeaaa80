// What the school system editor checks before it posts or deletes a SchoolSystem row.
#pragma once

#include "school/edited_row.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of both: callable from any thread; each query holds the main connection's lock.

// A name, unique among the other rows after trimming, and at least one year.
[[nodiscard]] TRowVerdict CheckSchoolSystemPost(TDBOrvanta& db, const TEditedRow& row);
// A stored school system that grades still belong to stays.
[[nodiscard]] TRowVerdict CheckSchoolSystemDelete(TDBOrvanta& db, const TEditedRow& row);

}  // namespace orvanta
