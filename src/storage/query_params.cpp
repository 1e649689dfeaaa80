// The parameter list of the query dataset and the binding of values to its statements.
#include "storage/query_params.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "storage/query_binding.h"
#include "storage/sqlite_errors.h"

namespace orvanta {

// Appends even when the name is already in the list. The returned reference points into the list
// and may be invalidated by a later Add.
TQueryParam& TQueryParams::Add(std::string name, std::optional<TQueryValue> value) {
    Items_.push_back(TQueryParam{std::move(name), std::move(value)});
    return Items_.back();
}

// Entries with an empty name are skipped, so a positional-only parameter is never found by name,
// not even by an empty one.
TQueryParam* TQueryParams::Find(std::string_view name) {
    for (TQueryParam& param : Items_)
        if (!param.Name.empty() && EqualsIgnoringAsciiCase(param.Name, name)) return &param;
    return nullptr;
}

// Reuses the non-const search; nothing is changed through the cast.
const TQueryParam* TQueryParams::Find(std::string_view name) const {
    return const_cast<TQueryParams*>(this)->Find(name);
}

// Unlike Find, a missing name raises ESQLite3 rather than returning nullptr, and the list is left
// unchanged.
void TQueryParams::Set(std::string_view name, TQueryValue value) {
    TQueryParam* param = Find(name);
    if (!param) throw ESQLite3("Parameter \"" + std::string(name) + "\" not found");
    param->Value = std::move(value);
}

}  // namespace orvanta

namespace orvanta::query_detail {

using sqlite_detail::EngineError;

// Moments are bound as their Julian day number in a double, the form the database stores.
// SQLITE_TRANSIENT makes the engine copy text and blob bytes, so the value may go away right after
// the call.
void BindValue(sqlite3* handle, sqlite3_stmt* statement, int index, const TQueryValue& value) {
    int result = SQLITE_OK;
    switch (value.Kind()) {
        case TValueKind::Null: result = sqlite3_bind_null(statement, index); break;
        case TValueKind::Integer: result = sqlite3_bind_int64(statement, index, value.AsInteger()); break;
        case TValueKind::Real:
        case TValueKind::DateTime: result = sqlite3_bind_double(statement, index, value.AsDouble()); break;
        case TValueKind::Text:
            result = sqlite3_bind_text(statement, index, value.Bytes().data(), static_cast<int>(value.Bytes().size()),
                                       SQLITE_TRANSIENT);
            break;
        case TValueKind::Blob:
            result = sqlite3_bind_blob(statement, index, value.Bytes().data(), static_cast<int>(value.Bytes().size()),
                                       SQLITE_TRANSIENT);
            break;
    }
    if (result != SQLITE_OK) throw EngineError(handle, result);
}

// Walks slots 1..count and picks one list entry per slot. A nameless "?" takes the entry at the
// same position, ":Name" looks up by name, and "?3" takes the third entry. Any other prefix,
// unknown name, position past the list or entry without a value is skipped, so the slot stays
// unbound, which the engine reads as NULL.
void BindParams(sqlite3* handle, sqlite3_stmt* statement, const TQueryParams& params) {
    const int count = sqlite3_bind_parameter_count(statement);
    for (int index = 1; index <= count; ++index) {
        const char* rawName = sqlite3_bind_parameter_name(statement, index);
        const std::string_view name = rawName ? rawName : "";
        const TQueryParam* param = nullptr;
        if (name.empty()) {
            if (index <= params.Count()) param = &params.At(index - 1);
        } else if (name[0] == ':') {
            param = params.Find(name.substr(1));
        } else if (name[0] == '?') {
            // A position that does not parse gives 0, which fails the range check.
            const long long position = ToInt64(name.substr(1), 0);
            if (position >= 1 && position <= params.Count()) param = &params.At(static_cast<int>(position) - 1);
        }
        if (!param || !param->Value) continue;  // stays NULL
        BindValue(handle, statement, index, *param->Value);
    }
}

// NULL and any other storage class give the default NULL value. The text pointer is fetched before
// the byte count, so the count describes that text.
TQueryValue ReadColumn(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return TQueryValue::Integer(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT: return TQueryValue::Real(sqlite3_column_double(statement, column));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            const int length = sqlite3_column_bytes(statement, column);
            return TQueryValue::Text(text ? std::string(text, static_cast<size_t>(length)) : std::string());
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
            const int length = sqlite3_column_bytes(statement, column);
            return TQueryValue::Blob(bytes ? std::string(bytes, static_cast<size_t>(length)) : std::string());
        }
        default: return {};
    }
}

// Appends the ":Name" parameters to names in order of first appearance. It skips names beginning
// with OLD_ in any case, and names already present in any case, so ":id" and ":ID" yield one entry
// spelled as first seen.
void CollectParamNames(sqlite3_stmt* statement, std::vector<std::string>& names) {
    const int count = sqlite3_bind_parameter_count(statement);
    for (int index = 1; index <= count; ++index) {
        const char* rawName = sqlite3_bind_parameter_name(statement, index);
        if (!rawName || rawName[0] != ':') continue;
        std::string name = rawName + 1;
        if (EqualsIgnoringAsciiCase(std::string_view(name).substr(0, 4), "OLD_")) continue;
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& each) { return EqualsIgnoringAsciiCase(each, name); });
        if (!known) names.push_back(std::move(name));
    }
}

}  // namespace orvanta::query_detail
