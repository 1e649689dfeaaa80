// The numbers and dates read from request values: IsInteger / ToInt64 / ToInt against a reference
// reading, and TDate::Parse against its own formats.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "fuzz_support.h"

using namespace orvanta;
using namespace orvanta::fuzz;

namespace {

// The integer format, read with std::from_chars: blanks, a sign, then decimal digits that fit 64 bits
// or up to 16 significant hexadecimal digits after "$", "x" or "0x" (two's complement).
std::optional<long long> ReferenceInteger(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
        base = 16;
        i += 2;
    }
    const std::string_view digits = text.substr(i);
    if (digits.empty() || digits.find_first_of("+-") != std::string_view::npos) return std::nullopt;
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (base == 10) {
        const unsigned long long max = std::numeric_limits<long long>::max();
        if (value > max + (negative ? 1 : 0)) return std::nullopt;
    }
    return negative ? static_cast<long long>(0ULL - value) : static_cast<long long>(value);
}

void CheckInteger(std::string_view text) {
    const std::optional<long long> expected = ReferenceInteger(text);
    FUZZ_CHECK(IsInteger(text) == expected.has_value(), Printable(text));
    const long long fallback = expected && *expected == 7 ? 8 : 7;
    const long long value = ToInt64(text, fallback);
    FUZZ_CHECK(value == expected.value_or(fallback), Printable(text) + " read as " + std::to_string(value));
    const bool fitsInt = expected && *expected >= std::numeric_limits<int>::min() &&
                         *expected <= std::numeric_limits<int>::max();
    FUZZ_CHECK(ToInt(text, static_cast<int>(fallback)) == (fitsInt ? *expected : fallback), Printable(text));
}

void CheckDate(std::string_view text) {
    const std::optional<TDate> date = TDate::Parse(text);
    if (!date) return;
    // Only yyyy-M-d with one or two digits for month and day, of a real day.
    const std::size_t dash1 = text.find('-'), dash2 = text.find('-', dash1 + 1);
    FUZZ_CHECK(dash1 == 4 && dash2 != std::string_view::npos && dash2 - dash1 - 1 >= 1 && dash2 - dash1 - 1 <= 2 &&
                   text.size() - dash2 - 1 >= 1 && text.size() - dash2 - 1 <= 2 &&
                   text.find_first_not_of("0123456789-") == std::string_view::npos,
               Printable(text));
    FUZZ_CHECK(date->Year() >= 1 && date->Year() <= 9999, Printable(text));
    const auto same = [&](const std::string& other) {
        const auto again = TDate::Parse(other);
        return again && *again == *date;
    };
    FUZZ_CHECK(same(date->Short()) && same(date->Iso()), Printable(text) + " -> " + date->Iso());
    FUZZ_CHECK(TDate::FromSerial(date->Serial()) == *date, date->Iso());
    FUZZ_CHECK(date->Monday().IsoWeekday() == 1 && date->Monday() <= *date && date->Monday().AddDays(7) > *date,
               date->Iso());
    FUZZ_CHECK(!date->Chinese().empty(), date->Iso());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckInteger(text);
    CheckDate(text);

    // Every 64-bit value reads back from its decimal and its hexadecimal text.
    if (size >= sizeof(long long)) {
        long long value;
        std::memcpy(&value, data, sizeof value);
        FUZZ_CHECK(ToInt64(std::to_string(value), 0) == value && IsInteger(std::to_string(value)),
                   std::to_string(value));
        char hex[20];
        std::snprintf(hex, sizeof hex, "$%llX", static_cast<unsigned long long>(value));
        FUZZ_CHECK(ToInt64(hex, 0) == value, hex);
    }
    // Every real day reads back from its short and its ISO text.
    if (size >= 4) {
        const int year = 1 + (data[0] | data[1] << 8) % 9999;
        const unsigned month = 1 + data[2] % 12, day = 1 + data[3] % 31;
        const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
        if (ymd.ok()) {
            const TDate date(year, month, day);
            FUZZ_CHECK(TDate::Parse(date.Short()) == date && TDate::Parse(date.Iso()) == date, date.Iso());
        }
    }
    return 0;
}
