/*
 * Lookups over a request's ordered name/value pairs. Each one is a linear scan that matches names
 * without regard to ASCII case. Find returns a pointer into Items_, valid only until the next Add.
 * Value, Has and IntValue see only the first match, while Values collects every match.
 */
#include "web/request_params.h"

#include "base/text_helpers.h"

namespace orvanta {

const std::string* TRequestParams::Find(std::string_view name) const {
    for (const auto& item : Items_)
        if (EqualsIgnoringAsciiCase(item.first, name)) return &item.second;
    return nullptr;
}

std::string TRequestParams::Value(std::string_view name) const {
    const std::string* value = Find(name);
    return value ? *value : std::string();
}

std::vector<std::string> TRequestParams::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& item : Items_)
        if (EqualsIgnoringAsciiCase(item.first, name)) values.push_back(item.second);
    return values;
}

long long TRequestParams::IntValue(std::string_view name, long long fallback) const {
    const std::string* value = Find(name);
    if (!value) return fallback;
    return ToInt64(*value, fallback);
}

}  // namespace orvanta
