// The conversions of the query dataset's values.
#include "storage/query_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

constexpr double kJulianOfSerialZero = 2415018.5;  // 1899-12-30 00:00
constexpr double kMillisecondsPerDay = 86400000.0;

// A lasting empty string, so that Bytes can return a reference for every kind.
const std::string kNoBytes;

// Clamps rather than converting out of range. NaN gives 0, 1e30 gives the largest long long, -1e30
// gives the smallest, and 3.9 and -3.9 truncate toward zero to 3 and -3.
long long TruncateToInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

// Every byte up to space counts as blank, control characters included; the unsigned cast keeps
// bytes of 0x80 and above from counting.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TQueryValue TQueryValue::Integer(long long value) {
    TQueryValue result;
    result.Value_ = value;
    return result;
}

TQueryValue TQueryValue::Real(double value) {
    TQueryValue result;
    result.Value_ = value;
    return result;
}

TQueryValue TQueryValue::Text(std::string utf8) {
    TQueryValue result;
    result.Value_ = std::move(utf8);
    return result;
}

TQueryValue TQueryValue::Blob(std::string bytes) {
    TQueryValue result;
    result.Value_ = TBlobBytes{std::move(bytes)};
    return result;
}

TQueryValue TQueryValue::Julian(double julianDay) {
    TQueryValue result;
    result.Value_ = TJulianDay{julianDay};
    return result;
}

TQueryValue TQueryValue::Date(const TDate& date) {
    return Julian(static_cast<double>(date.Serial()) + kJulianOfSerialZero);
}

TQueryValue TQueryValue::DateTime(const TDate& date, int hour, int minute, int second, int millisecond) {
    // The time of day becomes a fraction of a day: 12:00 is 43200000 ms, which adds 0.5 to the
    // day's Julian number. The 64-bit arithmetic keeps the product from overflowing int.
    const long long milliseconds = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return Julian(static_cast<double>(date.Serial()) + kJulianOfSerialZero +
                  static_cast<double>(milliseconds) / kMillisecondsPerDay);
}

long long TQueryValue::AsInteger() const {
    switch (Kind()) {
        case TValueKind::Integer: return std::get<long long>(Value_);
        case TValueKind::Real: return TruncateToInteger(std::get<double>(Value_));
        case TValueKind::Text: return ToInt64(std::get<std::string>(Value_), 0);
        case TValueKind::DateTime: return TruncateToInteger(std::get<TJulianDay>(Value_).Day);
        default: return 0;
    }
}

double TQueryValue::AsDouble() const {
    switch (Kind()) {
        case TValueKind::Integer: return static_cast<double>(std::get<long long>(Value_));
        case TValueKind::Real: return std::get<double>(Value_);
        case TValueKind::Text: return DatasetTextToFloat(std::get<std::string>(Value_));
        case TValueKind::DateTime: return std::get<TJulianDay>(Value_).Day;
        default: return 0;
    }
}

std::string TQueryValue::AsText() const {
    switch (Kind()) {
        case TValueKind::Integer: return std::to_string(std::get<long long>(Value_));
        case TValueKind::Real: return DatasetFloatText(std::get<double>(Value_));
        case TValueKind::Text: return std::get<std::string>(Value_);
        // A moment at exactly midnight prints as the day alone. Otherwise hours, minutes and
        // seconds follow and milliseconds are dropped, so 06:00:00.750 prints " 06:00:00".
        case TValueKind::DateTime: {
            const long ms = MillisecondOfDay();
            std::string text = AsDate().Iso();
            if (ms == 0) return text;
            char time[48];
            std::snprintf(time, sizeof time, " %02ld:%02ld:%02ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
            return text + time;
        }
        default: return {};
    }
}

const std::string& TQueryValue::Bytes() const {
    if (Kind() == TValueKind::Text) return std::get<std::string>(Value_);
    if (Kind() == TValueKind::Blob) return std::get<TBlobBytes>(Value_).Bytes;
    return kNoBytes;
}

double TQueryValue::AsJulian() const {
    // A text or number is read through AsDouble as a Julian day number, so "2460000.5" works as a
    // moment.
    return Kind() == TValueKind::DateTime ? std::get<TJulianDay>(Value_).Day : AsDouble();
}

TDate TQueryValue::AsDate() const { return TDate::FromJulian(AsJulian()); }

long TQueryValue::MillisecondOfDay() const {
    // Julian days begin at noon, so subtracting 0.5 moves the boundary to midnight. For example, J
    // = 2460000.75 leaves a fraction of 0.25, which is 21600000 ms, or 06:00.
    const double shifted = AsJulian() - 0.5;
    long ms = std::lround((shifted - std::floor(shifted)) * kMillisecondsPerDay);
    // A moment a hair before midnight rounds up to the next day's midnight, which belongs to that day.
    return ms >= static_cast<long>(kMillisecondsPerDay) ? 0 : ms;
}

// "%.15G" prints 12 as "12", which gains ".0", and prints 0.1 as "0.1".
std::string DatasetFloatText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string text = buffer;
    const size_t exponent = text.find('E');
    if (exponent == std::string::npos) {
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    // "1.5E-05" -> "1.5E-5", "1.2345E+16" -> "1.2345E16".
    std::string mantissa = text.substr(0, exponent);
    // The exponent loses its "+" sign and its leading zeros; an all-zero exponent keeps a single
    // 0.
    std::string power = text.substr(exponent + 1);
    std::string sign;
    if (!power.empty() && (power[0] == '+' || power[0] == '-')) {
        if (power[0] == '-') sign = "-";
        power.erase(0, 1);
    }
    const size_t firstDigit = power.find_first_not_of('0');
    power = firstDigit == std::string::npos ? "0" : power.substr(firstDigit);
    return mantissa + "E" + sign + power;
}

// Trims blanks, then checks that the whole rest is sign, digits, an optional fraction and an
// optional exponent before converting. A leading dot (".5"), trailing text ("12a") or empty text
// gives 0.
double DatasetTextToFloat(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    std::string_view number = text.substr(begin, end - begin);
    // Checked by hand first: from_chars would also take "inf", "nan" and hexadecimal forms.
    size_t pos = 0;
    bool negative = false;
    // The sign is taken off here and put back at the end, because from_chars accepts "-" but not
    // "+".
    if (pos < number.size() && (number[pos] == '+' || number[pos] == '-')) negative = number[pos++] == '-';
    const size_t digitsStart = pos;
    while (pos < number.size() && IsDigit(number[pos])) ++pos;
    if (pos == digitsStart) return 0;
    if (pos < number.size() && number[pos] == '.') {
        ++pos;
        while (pos < number.size() && IsDigit(number[pos])) ++pos;
    }
    if (pos < number.size() && (number[pos] == 'E' || number[pos] == 'e')) {
        ++pos;
        if (pos < number.size() && (number[pos] == '+' || number[pos] == '-')) ++pos;
        while (pos < number.size() && IsDigit(number[pos])) ++pos;
    }
    if (pos != number.size()) return 0;
    std::string_view unsignedPart = number.substr(digitsStart);
    // "5e" and "5e+" are numbers here, the exponent being empty; from_chars reads them as 5.
    double value = 0;
    const auto result = std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
    // On out-of-range input from_chars leaves value untouched, so the exponent's sign picks the
    // result: "1e400" gives infinity and "1e-400" gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small underflows to 0, too large overflows to infinity.
        const bool negativeExponent = unsignedPart.find("e-") != std::string_view::npos ||
                                      unsignedPart.find("E-") != std::string_view::npos;
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

}  // namespace orvanta
