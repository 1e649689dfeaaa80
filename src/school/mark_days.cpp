#include "school/mark_days.h"

#include <ctime>

namespace orvanta {

namespace {

// The index range may start a quarter of a day early and end a quarter late: the engine's date()
// rounds to the millisecond, and the residual date() test keeps only the exact rows.
constexpr const char* kRangeSlack = "0.25";

std::string JulianOf(const TDate& day) { return "julianday(" + SqlDay(day) + ")"; }

}  // namespace

std::string MarkDayCondition(const TDate& day) {
    return "CreateDate>=" + JulianOf(day) + "-" + kRangeSlack + " and CreateDate<" + JulianOf(day) + "+1+" +
           kRangeSlack + " and date(CreateDate)=" + SqlDay(day);
}

std::string MarkDaysCondition(const TDate& first, const TDate& last) {
    return "CreateDate>=" + JulianOf(first) + "-" + kRangeSlack + " and CreateDate<" + JulianOf(last) + "+1+" +
           kRangeSlack + " and " + SqlDay(first) + "<=date(CreateDate) and date(CreateDate)<=" + SqlDay(last);
}

std::string MarkDaysRange(const TDate& first, const TDate& last) {
    return "CreateDate>=" + JulianOf(first) + "-" + kRangeSlack + " and CreateDate<" + JulianOf(last) + "+1+" +
           kRangeSlack;
}

long long MarkDayNumber(double julian) {
    // As the engine's date(): milliseconds rounded half up, then the day whose noon-to-noon Julian
    // number holds them shifted by half a day.
    const long long milliseconds = static_cast<long long>(julian * 86400000.0 + 0.5);
    return (milliseconds + 43200000) / 86400000;
}

TDate LocalDayOf(const TDate& day) {
    // date("yyyy-MM-dd","localtime") reads the text as midnight UTC and converts it to local time.
    const std::time_t midnightUtc = static_cast<std::time_t>(day.Serial() - 25569) * 86400;
    std::tm local{};
    localtime_r(&midnightUtc, &local);
    return TDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

}  // namespace orvanta
