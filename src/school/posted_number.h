// Whole numbers as the school's data takes them from a request: the one plain decimal form, nothing
// the lenient readers of older clients let through (hexadecimal, a "+" sign, values beyond 64 bits).
#pragma once

#include <optional>
#include <string_view>

namespace orvanta {

// What a posted text says as a whole number.
enum class TPostedNumberKind {
    NoNumber,  // blank, or no digit at all: the field was left out or holds a word
    Number,    // an optional "-" and decimal digits that fit 64 bits, blanks around them ignored
    Malformed, // digits in any other form: "+1", "0x10", "1.5", "1e3", "99999999999999999999"
};

struct TPostedNumber {
    TPostedNumberKind Kind = TPostedNumberKind::NoNumber;
    long long Value = 0;  // 0 unless Kind is Number

    [[nodiscard]] bool IsNumber() const { return Kind == TPostedNumberKind::Number; }
    [[nodiscard]] bool IsMalformed() const { return Kind == TPostedNumberKind::Malformed; }
};

// Reads the text; a request's fields are short, but any length is read safely.
[[nodiscard]] TPostedNumber ReadPostedNumber(std::string_view text);

}  // namespace orvanta
