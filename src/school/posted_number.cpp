/*
 * Parses a posted field as a plain signed decimal whole number. It trims blanks on both sides,
 * then rejects any other form and any value beyond 64 bits.
 */
#include "school/posted_number.h"

#include <limits>

namespace orvanta {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TPostedNumber ReadPostedNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    bool anyDigit = false;
    for (char c : text) anyDigit = anyDigit || IsDigit(c);
    // A text with no digit anywhere, such as "" or "abc", is NoNumber rather than Malformed.
    if (!anyDigit) return {};

    const TPostedNumber malformed{TPostedNumberKind::Malformed, 0};
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return malformed;
    // The magnitude of the most negative value is one more than the largest positive one.
    const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max()) +
                                     (negative ? 1ULL : 0ULL);
    unsigned long long magnitude = 0;
    for (char c : text) {
        if (!IsDigit(c)) return malformed;
        const auto digit = static_cast<unsigned long long>(c - '0');
        // Overflow is tested before multiplying: for a positive value the limit is
        // 9223372036854775807, so 922337203685477580 followed by 8 fails, since (limit-8)/10 is
        // 922337203685477579, while a final 7 passes.
        if (magnitude > (limit - digit) / 10) return malformed;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become the most negative long long
    // without a signed overflow.
    const long long value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return {TPostedNumberKind::Number, value};
}

}  // namespace orvanta
