// What the detail rule editor checks before it posts or deletes a ScoreStandard row.
#pragma once

#include "school/edited_row.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of both: callable from any thread; the delete's query holds the main connection's lock.

// A category, a score scheme and the rule's text.
[[nodiscard]] TRowVerdict CheckScoreStandardPost(TDBOrvanta& db, const TEditedRow& row);
// A stored rule stays while its category has marks: a mark's ScoreDetail holds one score per rule of
// the category by position, so removing a rule would move the later scores onto the wrong rules. The
// category is the stored row's and the edited row's alike.
[[nodiscard]] TRowVerdict CheckScoreStandardDelete(TDBOrvanta& db, const TEditedRow& row);

}  // namespace orvanta
