// The decoded name=value pairs of one request (query string and form body), in the order they came.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

// Thread-safety: a plain value, owned by one request's thread.
class TRequestParams {
public:
    void Add(std::string name, std::string value) { Items_.emplace_back(std::move(name), std::move(value)); }
    [[nodiscard]] bool Empty() const { return Items_.empty(); }
    std::size_t Count() const { return Items_.size(); }
    const std::vector<std::pair<std::string, std::string>>& Items() const { return Items_; }

    // First value of the name (names match without regard to ASCII letter case); nullptr when absent.
    const std::string* Find(std::string_view name) const;
    [[nodiscard]] bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // First value, or empty text when absent.
    std::string Value(std::string_view name) const;
    // Every value of the name, in request order.
    std::vector<std::string> Values(std::string_view name) const;
    // First value read as a decimal integer; fallback when absent or not a number.
    long long IntValue(std::string_view name, long long fallback = 0) const;

private:
    std::vector<std::pair<std::string, std::string>> Items_;
};

}  // namespace orvanta
