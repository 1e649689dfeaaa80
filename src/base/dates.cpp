/*
 * TDate keeps a single day count (sys_days) and derives every other form from it: the serial is
 * the distance from 1899-12-30, a Julian number reaches that serial through a fixed offset, and
 * year, month, day and weekday come from chrono conversions. Parse reads the dash form that Iso
 * and Short write, and SqlDay and DayName build on Iso and IsoWeekday.
 */
#include "base/dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>


namespace orvanta {

namespace {

using namespace std::chrono;

constexpr sys_days kSerialZero = sys_days(year{1899} / 12 / 30);
constexpr long kJulianOfSerialZero = 2415018;

year_month_day Ymd(sys_days days) { return year_month_day{days}; }

// Reads 1..maxDigits decimal digits at pos; returns -1 when there are none or too many.
int ReadNumber(std::string_view text, size_t& pos, size_t minDigits, size_t maxDigits) {
    const size_t start = pos;
    int value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        // The read stops as soon as the run passes maxDigits, so a year of "20245" fails here
        // instead of being read as 20245.
        if (pos - start > maxDigits) return -1;
    }
    if (pos - start < minDigits) return -1;
    return value;
}

}  // namespace

TDate::TDate(int year, unsigned month, unsigned day)
    : Days_(sys_days(std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day})) {}

TDate TDate::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    return TDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

std::optional<TDate> TDate::Parse(std::string_view text) {
    size_t pos = 0;
    const int y = ReadNumber(text, pos, 4, 4);
    // y < 1 also refuses a year written as 0000, and each field must be followed by its dash.
    if (y < 1 || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    const int m = ReadNumber(text, pos, 1, 2);
    if (m < 0 || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    const int d = ReadNumber(text, pos, 1, 2);
    if (d < 0 || pos != text.size()) return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // The three numbers are read before the calendar is checked, so "2024-2-30" gets this far and
    // is refused here.
    if (!ymd.ok()) return std::nullopt;
    return TDate(sys_days(ymd));
}

TDate TDate::FromJulian(double julian) {
    // Example: 2415020.75 - 0.5 truncates to 2415020, which is serial 2, 1900-01-01.
    return FromSerial(static_cast<long>(std::trunc(julian - 0.5)) - kJulianOfSerialZero);
}

TDate TDate::FromSerial(long serial) { return TDate(kSerialZero + days(serial)); }

int TDate::Year() const { return static_cast<int>(Ymd(Days_).year()); }
unsigned TDate::Month() const { return static_cast<unsigned>(Ymd(Days_).month()); }
unsigned TDate::Day() const { return static_cast<unsigned>(Ymd(Days_).day()); }
long TDate::Serial() const { return static_cast<long>((Days_ - kSerialZero).count()); }
int TDate::IsoWeekday() const { return static_cast<int>(weekday{Days_}.iso_encoding()); }
// Wednesday (3) adds -2 and Sunday (7) adds -6, so a week runs from Monday to Sunday.
TDate TDate::Monday() const { return AddDays(1 - IsoWeekday()); }

std::string TDate::Iso() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", Year(), Month(), Day());
    return text;
}

std::string TDate::Short() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%u-%u", Year(), Month(), Day());
    return text;
}

std::string TDate::Chinese() const {
    char text[48];
    std::snprintf(text, sizeof text, "%d年%u月%u日", Year(), Month(), Day());
    return text;
}

std::string SqlDay(const TDate& date) { return "date(\"" + date.Iso() + "\",\"localtime\")"; }

const std::vector<std::string> DayNames = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

// IsoWeekday 1..7 becomes index 0..6.
const std::string& DayName(const TDate& date) { return DayNames[static_cast<size_t>(date.IsoWeekday() - 1)]; }

}  // namespace orvanta
