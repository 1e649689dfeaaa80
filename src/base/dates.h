// Calendar dates of the school: the program's date texts, Julian day numbers of local time as the
// database stores them, and school weeks (which begin on Monday).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// Thread-safety: a plain value; const calls from any thread.
class TDate {
public:
    TDate() = default;  // 1899-12-30, day number 0 (the "no date" value)
    explicit TDate(std::chrono::sys_days days) : Days_(days) {}
    TDate(int year, unsigned month, unsigned day);

    static TDate Today();  // local time
    // Year, month and day separated by "-", one or two digits for month and day; nothing else.
    static std::optional<TDate> Parse(std::string_view text);
    // Julian day number (as stored in REAL columns) to its calendar date: Trunc(J - 0.5) - 2415018.
    static TDate FromJulian(double julian);
    // Days since 1899-12-30, the serial the program uses for dates.
    static TDate FromSerial(long serial);

    int Year() const;
    unsigned Month() const;
    unsigned Day() const;
    long Serial() const;
    int IsoWeekday() const;  // 1 = Monday ... 7 = Sunday
    TDate Monday() const;    // the Monday on or before this date
    TDate AddDays(long days) const { return TDate(Days_ + std::chrono::days(days)); }

    std::string Iso() const;      // yyyy-MM-dd
    std::string Short() const;    // yyyy-M-d
    std::string Chinese() const;  // yyyy年M月d日 (no leading zeros)

    auto operator<=>(const TDate&) const = default;
    bool operator==(const TDate&) const = default;

private:
    std::chrono::sys_days Days_{std::chrono::sys_days(std::chrono::year{1899} / 12 / 30)};
};

// "date(\"yyyy-MM-dd\",\"localtime\")": the SQL expression every day comparison uses.
std::string SqlDay(const TDate& date);

// 星期一 ... 星期日, Monday = 0.
extern const std::vector<std::string> DayNames;

// Weekday name of DayNames for a date.
const std::string& DayName(const TDate& date);

}  // namespace orvanta
