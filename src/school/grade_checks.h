// What the grade editor checks before it posts or deletes a Grade row.
#pragma once

#include "school/edited_row.h"
#include "storage/domain.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of both: callable from any thread; each query holds the main connection's lock, and
// the lists are read from the snapshots published when the check starts.

// A name unique in the whole school, a school system, and a place (ViewIndex) within that system's
// years that no other grade of the in-memory list holds. A school system missing from the in-memory
// list (added and not yet reloaded) leaves the place unchecked.
[[nodiscard]] TRowVerdict CheckGradePost(TDBOrvanta& db, const TDomainLists& lists, const TEditedRow& row);
// A stored grade that classes or marks refer to stays.
[[nodiscard]] TRowVerdict CheckGradeDelete(TDBOrvanta& db, const TEditedRow& row);

}  // namespace orvanta
