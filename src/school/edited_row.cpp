#include "school/edited_row.h"

#include <algorithm>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

const TQueryValue& TEditedRow::Value(std::string_view field) const {
    static const TQueryValue kNull;
    for (const TFieldValue& value : Values_)
        if (SameName(value.Field, field)) return value.Value;
    return kNull;
}

void TEditedRow::Set(std::string_view field, TQueryValue value) {
    for (TFieldValue& existing : Values_)
        if (SameName(existing.Field, field)) {
            existing.Value = std::move(value);
            return;
        }
    Values_.push_back({std::string(field), std::move(value)});
}

std::string TEditedRow::Text(std::string_view field) const { return Trim(Value(field).AsText()); }

bool TEditedRow::IsEmpty(std::string_view field) const {
    const TQueryValue& value = Value(field);
    return value.IsNull() || Text(field).empty();
}

}  // namespace orvanta
