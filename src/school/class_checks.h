// What the class editor checks before it posts or deletes a Class row. Removing a deleted class's
// attachment files is the console's step after these checks pass (host/class_attachments.h).
#pragma once

#include "school/edited_row.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety of both: callable from any thread; each query holds the main connection's lock.

// A name unique in the whole school after trimming, a grade and a class number.
[[nodiscard]] TRowVerdict CheckClassPost(TDBOrvanta& db, const TEditedRow& row);
// A stored class stays while a user's class list (ClassList) holds it or a mark refers to it.
[[nodiscard]] TRowVerdict CheckClassDelete(TDBOrvanta& db, const TEditedRow& row);

}  // namespace orvanta
