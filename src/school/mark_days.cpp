#include "school/mark_days.h"

#include <cstdio>
#include <ctime>

namespace orvanta {

namespace {

// The index range may start a quarter of a day early and end a quarter late: the engine's date()
// rounds to the millisecond, and the day test keeps only the exact rows.
constexpr double kRangeSlack = 0.25;

// Bounds go into the statement as numbers: the engine would compute an expression such as
// julianday(date(...,"localtime")) again for every row it compares, a number it reads once.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// Julian day of the local midnight that starts the day date(D,"localtime") names.
double MidnightOf(const TDate& day) { return static_cast<double>(DayNumber(LocalDayOf(day))) - 0.5; }

// The text date(D,"localtime") gives, as a literal.
std::string QuotedDay(const TDate& day) { return "\"" + LocalDayOf(day).Iso() + "\""; }

}  // namespace

std::string MarkDaysRange(const TDate& first, const TDate& last) {
    return "CreateDate>=" + Number(MidnightOf(first) - kRangeSlack) + " and CreateDate<" +
           Number(MidnightOf(last) + 1 + kRangeSlack);
}

std::string MarkDaysCondition(const TDate& first, const TDate& last) {
    return MarkDaysRange(first, last) + " and " + QuotedDay(first) + "<=date(CreateDate) and date(CreateDate)<=" +
           QuotedDay(last);
}

long long MarkDayNumber(double julian) {
    // As the engine's date(): milliseconds rounded half up, then the day whose noon-to-noon Julian
    // number holds them shifted by half a day.
    const long long milliseconds = static_cast<long long>(julian * 86400000.0 + 0.5);
    return (milliseconds + 43200000) / 86400000;
}

std::string MarkMomentText(double julian) {
    // As the engine's datetime(): milliseconds rounded half up, the day as MarkDayNumber gives it and the
    // whole seconds of the time of day.
    const long long milliseconds = static_cast<long long>(julian * 86400000.0 + 0.5) + 43200000;
    const TDate day = TDate::FromSerial(static_cast<long>(milliseconds / 86400000 - 2415019));
    const long long seconds = (milliseconds % 86400000) / 1000;
    char time[16];
    std::snprintf(time, sizeof time, " %02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return day.Iso() + time;
}

TDate LocalDayOf(const TDate& day) {
    // date("yyyy-MM-dd","localtime") reads the text as midnight UTC and converts it to local time.
    const std::time_t midnightUtc = static_cast<std::time_t>(day.Serial() - 25569) * 86400;
    std::tm local{};
    localtime_r(&midnightUtc, &local);
    return TDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

}  // namespace orvanta
