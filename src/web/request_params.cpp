#include "web/request_params.h"

#include "app/text_helpers.h"

namespace orvanta {

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const std::string* TRequestParams::Find(std::string_view name) const {
    for (const auto& item : Items_)
        if (SameNameIgnoringCase(item.first, name)) return &item.second;
    return nullptr;
}

std::string TRequestParams::Value(std::string_view name) const {
    const std::string* value = Find(name);
    return value ? *value : std::string();
}

std::vector<std::string> TRequestParams::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& item : Items_)
        if (SameNameIgnoringCase(item.first, name)) values.push_back(item.second);
    return values;
}

long long TRequestParams::IntValue(std::string_view name, long long fallback) const {
    const std::string* value = Find(name);
    if (!value) return fallback;
    return ToInt64(*value, fallback);
}

}  // namespace orvanta
