// The row a console table editor is about to post or delete, as the master-data checks read it, and
// the verdict they return. The checks only read and correct values; the editor shows the verdict.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/dates.h"
#include "storage/change_log.h"
#include "storage/query_value.h"

namespace orvanta {

// Every field of the editor's SELECT by name; names match without regard to ASCII letter case.
// Thread-safety: a plain value; one thread at a time.
class TEditedRow {
public:
    TEditedRow() = default;
    explicit TEditedRow(TFieldValues values);

    // A NULL value when the row has no such field.
    const TQueryValue& Value(std::string_view field) const;
    // Adds the field when the row has none (a check's silent correction of an empty cell).
    void Set(std::string_view field, TQueryValue value);
    // AsText() without leading and trailing blanks.
    std::string Text(std::string_view field) const;
    long long Integer(std::string_view field) const;
    // NULL, or a text (or blob) that is empty after trimming.
    [[nodiscard]] bool IsEmpty(std::string_view field) const;
    // The calendar day of a date cell: a moment or number as its Julian day (0 and below mean no
    // date, as the calendar rows store it), a text as yyyy-M-d. Empty or unreadable cells give none.
    std::optional<TDate> Day(std::string_view field) const;
    const TFieldValues& Values() const { return Values_; }

private:
    TFieldValues Values_;
};

// The rejection message (a full sentence as the editors show it), or nullopt when the row passes.
using TRowVerdict = std::optional<std::string>;

}  // namespace orvanta
