/*
 * Holds an editor's row as field/value pairs, found by a linear search that ignores letter case.
 * Lookups of unknown fields fall back to a shared NULL value. Day turns a text, a number or a
 * moment into a calendar day.
 */
#include "school/edited_row.h"

#include <utility>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

// Value returns this by reference for missing fields, so it lives at namespace scope.
const TQueryValue kNull;

// The Julian day of 9999-12-31: later numbers are no day of the school's calendar.
constexpr double kLastJulianDay = 5373484.5;

template <typename TValues>
auto* FindIn(TValues& values, std::string_view field) {
    for (auto& value : values)
        if (EqualsIgnoringAsciiCase(value.Field, field)) return &value;
    // The cast gives the null result the element pointer type, so const and non-const lists deduce
    // one return type.
    return static_cast<decltype(&values.front())>(nullptr);
}

}  // namespace

TEditedRow::TEditedRow(TFieldValues values) : Values_(std::move(values)) {}

const TQueryValue& TEditedRow::Value(std::string_view field) const {
    const TFieldValue* found = FindIn(Values_, field);
    return found ? found->Value : kNull;
}

void TEditedRow::Set(std::string_view field, TQueryValue value) {
    if (TFieldValue* found = FindIn(Values_, field)) {
        found->Value = std::move(value);
        return;
    }
    // A repeated Set with the same name in any letter case replaces the value; only a new name is
    // appended.
    Values_.push_back({std::string(field), std::move(value)});
}

std::string TEditedRow::Text(std::string_view field) const { return Trim(Value(field).AsText()); }

long long TEditedRow::Integer(std::string_view field) const { return Value(field).AsInteger(); }

bool TEditedRow::IsEmpty(std::string_view field) const {
    const TQueryValue& value = Value(field);
    switch (value.Kind()) {
        case TValueKind::Null:
            return true;
        case TValueKind::Text:
        case TValueKind::Blob:
            return Trim(value.Bytes()).empty();
        default:
            return false;
    }
}

std::optional<TDate> TEditedRow::Day(std::string_view field) const {
    if (IsEmpty(field)) return std::nullopt;
    const TQueryValue& value = Value(field);
    // A blob gives no date, even when its bytes would parse.
    if (value.Kind() == TValueKind::Blob) return std::nullopt;
    if (value.Kind() == TValueKind::Text) return TDate::Parse(Trim(value.Bytes()));
    const double julian = value.AsJulian();
    // The negated test also rejects NaN, because every comparison with it is false.
    if (!(julian > 0 && julian <= kLastJulianDay)) return std::nullopt;
    return value.AsDate();
}

}  // namespace orvanta
