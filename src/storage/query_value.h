// One value of the query dataset: a cell of a fetched row, a parameter, or a value an editor writes
// back. Dates and moments travel as the Julian day numbers of local time the database stores.
#pragma once

#include <string>
#include <variant>

#include "base/dates.h"

namespace orvanta {

enum class TValueKind { Null, Integer, Real, Text, Blob, DateTime };

// Thread-safety: a plain value.
class TQueryValue {
public:
    TQueryValue() = default;  // NULL
    static TQueryValue Integer(long long value);
    static TQueryValue Real(double value);
    static TQueryValue Text(std::string utf8);
    static TQueryValue Blob(std::string bytes);
    // A day or a moment, kept as its Julian day number.
    static TQueryValue Julian(double julianDay);
    static TQueryValue Date(const TDate& date);  // the day's midnight: Serial + 2415018.5
    static TQueryValue DateTime(const TDate& date, int hour, int minute, int second, int millisecond = 0);

    TValueKind Kind() const { return static_cast<TValueKind>(Value_.index()); }
    [[nodiscard]] bool IsNull() const { return Kind() == TValueKind::Null; }

    // The conversions of the dataset's fields (lenient: what is no number gives 0).
    // Integer: a real is truncated toward zero; a text is read as an integer (IsInteger/ToInt64); a
    // moment gives its whole Julian day number; NULL and blobs give 0.
    long long AsInteger() const;
    // Real: a text is read when it is wholly a decimal number (blanks, sign, digits, an optional
    // fraction and exponent), else 0; a moment gives its Julian day number; NULL and blobs give 0.
    double AsDouble() const;
    // Text: integers in decimal; reals with up to 15 significant digits, at least one digit after the
    // point ("12.0"), exponent form like "1.5E-5" below 1e-4 and from 1e15 on, "NAN", "INF", "-INF";
    // a day as yyyy-MM-dd and a moment as yyyy-MM-dd hh:mm:ss; NULL and blobs give "".
    std::string AsText() const;
    // The bytes of a text or blob, else empty.
    const std::string& Bytes() const;
    // The Julian day number of a moment, else AsDouble().
    double AsJulian() const;
    // The calendar day of AsJulian(): Trunc(J - 0.5) - 2415018 days after 1899-12-30.
    TDate AsDate() const;
    // Milliseconds since the day's midnight: Frac(J - 0.5), rounded to the millisecond.
    long MillisecondOfDay() const;

    bool operator==(const TQueryValue&) const = default;

private:
    struct TBlobBytes {
        std::string Bytes;
        bool operator==(const TBlobBytes&) const = default;
    };
    struct TJulianDay {
        double Day = 0;
        bool operator==(const TJulianDay&) const = default;
    };
    // The alternatives in the order of TValueKind.
    std::variant<std::monostate, long long, double, std::string, TBlobBytes, TJulianDay> Value_;
};

// The text of a real in the dataset's format (see AsText).
std::string DatasetFloatText(double value);

// A whole text as a decimal number in the dataset's format (see AsDouble); 0 when it is not one.
double DatasetTextToFloat(std::string_view text);

}  // namespace orvanta
