// The row a table editor of the console is about to post or delete, as the editor checks see it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/change_log.h"

namespace orvanta {

// Every field of the editor's SELECT by name (ASCII letters without regard to case).
// Thread-safety: a plain value.
class TEditedRow {
public:
    TEditedRow() = default;
    explicit TEditedRow(TFieldValues values) : Values_(std::move(values)) {}

    // A NULL value when the row has no such field.
    const TQueryValue& Value(std::string_view field) const;
    // Adds the field when the row has none (the checks' silent corrections).
    void Set(std::string_view field, TQueryValue value);
    // AsText() without leading and trailing blanks.
    std::string Text(std::string_view field) const;
    long long Integer(std::string_view field) const { return Value(field).AsInteger(); }
    // NULL, or a text that is empty after trimming.
    [[nodiscard]] bool IsEmpty(std::string_view field) const;
    const TFieldValues& Values() const { return Values_; }

private:
    TFieldValues Values_;
};

// The rejection message (a full sentence as the editors show it), or nullopt when the row passes.
using TRowVerdict = std::optional<std::string>;

}  // namespace orvanta
