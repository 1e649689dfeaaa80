/*
 * Checks TDate end to end: parsing of yyyy-M-d text that names a real calendar day, the ISO, short
 * and Chinese formats and the SQL day expression, ISO weekdays with their Monday and day name,
 * serial and Julian-day conversions, and the local today.
 */
#include "base/dates.h"

#include <gtest/gtest.h>

#include <ctime>


using orvanta::TDate;

TEST(Dates, ParseAcceptsOnlyRealDaysInTheProgramFormat) {
    const auto short_form = TDate::Parse("2024-3-5");
    const auto long_form = TDate::Parse("2024-03-05");
    ASSERT_TRUE(short_form && long_form);
    EXPECT_EQ(*short_form, *long_form);
    EXPECT_EQ(*short_form, TDate(2024, 3, 5));
    EXPECT_TRUE(TDate::Parse("2024-2-29"));
    // Surrounding space, a missing part, a zero year, month 13, day 0, a three-digit month or a
    // day past the month's end are all refused, so callers such as PostedDate must trim before
    // parsing.
    for (const char* bad : {"2024-2-30", "2023-2-29", "2024/1/5", "24-1-5", "2024-13-1", "2024-1-0", "2024-001-05",
                            "2024-1-5 ", " 2024-1-5", "2024-1-5x", "", "2024-1", "20240-1-5", "2024--5",
                            "0000-1-1"})
        EXPECT_FALSE(TDate::Parse(bad)) << bad;
}

TEST(Dates, Formats) {
    const TDate date(2024, 3, 5);
    EXPECT_EQ(date.Iso(), "2024-03-05");
    EXPECT_EQ(date.Short(), "2024-3-5");
    EXPECT_EQ(date.Chinese(), "2024年3月5日");
    EXPECT_EQ(TDate(2024, 12, 25).Chinese(), "2024年12月25日");
    EXPECT_EQ(orvanta::SqlDay(date), "date(\"2024-03-05\",\"localtime\")");
}

TEST(Dates, WeekdaysAndMondays) {
    const struct {
        TDate date;
        int weekday;
        TDate monday;
        const char* name;
    } cases[] = {
        {TDate(2024, 3, 4), 1, TDate(2024, 3, 4), "星期一"},
        {TDate(2024, 3, 5), 2, TDate(2024, 3, 4), "星期二"},
        {TDate(2024, 3, 10), 7, TDate(2024, 3, 4), "星期日"},
        {TDate(2024, 3, 2), 6, TDate(2024, 2, 26), "星期六"},
        {TDate(2025, 1, 1), 3, TDate(2024, 12, 30), "星期三"},
    };
    // The 2024-03-02 and 2025-01-01 rows show Monday reaching back across a month end and a year
    // end.
    for (const auto& c : cases) {
        EXPECT_EQ(c.date.IsoWeekday(), c.weekday) << c.date.Iso();
        EXPECT_EQ(c.date.Monday(), c.monday) << c.date.Iso();
        EXPECT_EQ(orvanta::DayName(c.date), c.name) << c.date.Iso();
    }
}

TEST(Dates, SerialsAndJulianDays) {
    EXPECT_EQ(TDate().Serial(), 0);
    EXPECT_EQ(TDate().Iso(), "1899-12-30");
    // Serial 0 is 1899-12-30, so 1900-01-01 lies two days later and has serial 2.
    EXPECT_EQ(TDate(1900, 1, 1).Serial(), 2);
    EXPECT_EQ(TDate(2024, 3, 5).Serial(), 45356);
    EXPECT_EQ(TDate::FromSerial(45356), TDate(2024, 3, 5));
    // julianday("2024-03-05") is 2460374.5 (midnight); any moment of that day maps to it.
    EXPECT_EQ(TDate::FromJulian(2460374.5), TDate(2024, 3, 5));
    // A Julian day turns over at .5, so 2460374.5 plus any fraction below 1 stays on 2024-03-05
    // until 2460375.5.
    EXPECT_EQ(TDate::FromJulian(2460374.5 + 0.99), TDate(2024, 3, 5));
    EXPECT_EQ(TDate::FromJulian(2460375.49), TDate(2024, 3, 5));
    EXPECT_EQ(TDate::FromJulian(2460375.5), TDate(2024, 3, 6));
    // Five days back from 2024-03-05 lands on the leap day 2024-02-29.
    EXPECT_EQ(TDate(2024, 3, 5).AddDays(-5), TDate(2024, 2, 29));
    EXPECT_LT(TDate(2024, 3, 5), TDate(2024, 3, 6));
}

TEST(Dates, TodayIsLocalDate) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const TDate today = TDate::Today();
    // Allow for midnight passing between the two readings.
    const TDate expected(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
    // Today is read after the local time, so it may be one day later if midnight passes in
    // between.
    EXPECT_TRUE(today == expected || today == expected.AddDays(1));
}

TEST(Dates, DayNamesBeginOnMonday) {
    EXPECT_EQ(orvanta::DayNames.size(), 7u);
    EXPECT_EQ(orvanta::DayNames.front(), "星期一");
}
