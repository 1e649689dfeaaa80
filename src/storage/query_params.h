// The parameters of the query dataset's SELECT, bound by name (":Name") or by position ("?", "?3").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/query_value.h"

namespace orvanta {

// Name is without the colon, empty for a parameter that is only bound by position. A parameter
// without a value binds NULL, as does a NULL value.
// Thread-safety: a plain value.
struct TQueryParam {
    std::string Name;
    std::optional<TQueryValue> Value;
    bool operator==(const TQueryParam&) const = default;
};

// Thread-safety: a plain value.
class TQueryParams {
public:
    [[nodiscard]] bool Empty() const { return Items_.empty(); }
    int Count() const { return static_cast<int>(Items_.size()); }
    void Clear() { Items_.clear(); }
    TQueryParam& Add(std::string name, std::optional<TQueryValue> value = std::nullopt);
    // The parameter at a 0-based position of the list.
    TQueryParam& At(int index) { return Items_.at(static_cast<size_t>(index)); }
    const TQueryParam& At(int index) const { return Items_.at(static_cast<size_t>(index)); }
    // By name without regard to ASCII letter case; nullptr when there is none.
    TQueryParam* Find(std::string_view name);
    const TQueryParam* Find(std::string_view name) const;
    // Sets the value of a named parameter; raises ESQLite3 when the list has no such name.
    void Set(std::string_view name, TQueryValue value);
    const std::vector<TQueryParam>& Items() const { return Items_; }
    bool operator==(const TQueryParams&) const = default;

private:
    std::vector<TQueryParam> Items_;
};

}  // namespace orvanta
