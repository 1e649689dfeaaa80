// Rows for the master-data check tests: an editor's row written as name/value pairs.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "school/edited_row.h"

namespace orvanta::test {

inline TQueryValue Int(long long value) { return TQueryValue::Integer(value); }
inline TQueryValue Txt(std::string value) { return TQueryValue::Text(std::move(value)); }
inline TQueryValue Day(int year, unsigned month, unsigned day) {
    return TQueryValue::Date(TDate(year, month, day));
}
inline const TQueryValue kNull{};

inline TEditedRow Row(std::initializer_list<std::pair<const char*, TQueryValue>> fields) {
    TFieldValues values;
    for (const auto& [name, value] : fields) values.push_back({name, value});
    return TEditedRow(std::move(values));
}

// The verdict as a test prints it: the message, or "passes".
inline std::string Shown(const TRowVerdict& verdict) { return verdict ? *verdict : std::string("passes"); }

// A case's expected verdict: nullptr for a row that passes.
inline std::string Expected(const char* message) { return message ? message : "passes"; }

}  // namespace orvanta::test
