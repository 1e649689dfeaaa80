// What the school calendar editor checks before it posts an Annual row: a unique name, the dates of
// the two terms, and the four lists of lesson periods.
#pragma once

#include <string_view>

#include "school/edited_row.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Whether a period list is well formed: empty, or periods separated by single blanks (blanks around
// the whole list do not count), each "start-end" with two times h:mm (seconds optional, one or two
// digits per part, hours below 24), the end strictly later than the start. In a morning list both
// hours are at most 12. The periods need not be in order.
// Thread-safety: a pure function.
[[nodiscard]] bool IsValidPeriodList(std::string_view list, bool morning);

// The name, the first term's dates, the second term's dates when either is given (a second term
// starts no earlier than the day the first ends), then the four period lists in the order Term1AM,
// Term1PM, Term2AM, Term2PM, whatever the dates. Dates compare as days.
// Thread-safety: callable from any thread; the name query holds the main connection's lock.
[[nodiscard]] TRowVerdict CheckCalendarPost(TDBOrvanta& db, const TEditedRow& row);

}  // namespace orvanta
