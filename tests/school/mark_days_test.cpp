// The indexed day conditions must select exactly the marks of the plain date() tests, in every time
// zone and for marks a hair's breadth from midnight, and must be served by an index.
#include "school/mark_days.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "local_time_zone.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

// Runs a raw where condition and collects the MarkIDs as a set, so two conditions can be compared
// row for row.
std::set<long long> MarkIds(test::TSchoolFixture& school, const std::string& condition) {
    std::set<long long> ids;
    auto rows = school.Main().Connection().Query("select MarkID from Mark where " + condition);
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) ids.insert(rows->ReadInteger(0));
    return ids;
}

class MarkDaysTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MarkDaysTest, ConditionsSelectExactlyTheRowsOfTheDateTests) {
    // The parameter is a zone name handed to TLocalTimeZone; the "localtime" conversions in the
    // inserts and in LocalDay depend on the zone.
    test::TLocalTimeZone zone(GetParam());
    test::TSchoolFixture school;
    const TDate first(2024, 3, 4);  // spans the March daylight-saving change of several zones
    // Marks at each stored midnight and around it: milliseconds, the half-millisecond the engine
    // rounds at, seconds, the last moment of the day and noon.
    const std::vector<double> offsetsMs = {0,       1,         -1,         0.4,      -0.4,       0.6,
                                           -0.6,    1000,      -1000,      43200000, 86399999,   86399999.6,
                                           -86399999.6};
    // All inserts run in one immediate transaction, committed below: 27 days times 13 offsets
    // gives 351 rows. The days run from three before `first` to three after the 21 checked days,
    // so the edge days have neighbours. Each CreateDate is the Julian number of the day's local
    // midnight plus the offset in milliseconds divided by 86400000.
    TLockedTransaction inserts(school.Main().Connection(), TTransactionKind::Immediate);
    for (int d = -3; d < 24; ++d) {
        const std::string day = first.AddDays(d).Iso();
        for (double offset : offsetsMs)
            school.Execute("insert into Mark(CategoryID,GradeID,ClassID,Period,Score,CreateDate,MarkDateTime) "
                           "values(1,1,1,0,8,julianday(datetime(\"" + day + "\",\"localtime\"))+" +
                           std::to_string(offset) + "/86400000.0,0)");
    }
    inserts.Commit();

    // For each checked day, MarkDaysCondition must select exactly the rows that
    // date(CreateDate)=SqlDay(day) selects, and must find at least one. SqlDay evaluated by the
    // engine must give the same day text as LocalDayOf.
    for (int d = 0; d < 21; ++d) {
        const TDate day = first.AddDays(d);
        SCOPED_TRACE(day.Iso());
        const auto expected = MarkIds(school, "date(CreateDate)=" + SqlDay(day));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(MarkIds(school, MarkDaysCondition(day, day)), expected);
        EXPECT_EQ(LocalDayOf(day).Iso(), school.QueryText("select " + SqlDay(day)));
    }
    // The day numbers computed here agree with the engine's date() for every stored value.
    auto all = school.Main().Connection().Query("select CreateDate,julianday(date(CreateDate))+0.5 from Mark");
    for (all->Rewind(); !all->AtEnd(); all->MoveNext())
        ASSERT_EQ(MarkDayNumber(all->ReadFloat(0)), static_cast<long long>(all->ReadFloat(1))) << all->ReadFloat(0);
    // MarkDaysRange may return more rows than the day holds. After the rows are filtered by
    // MarkDayNumber in C++, they must equal the date() rows, so the range must never leave out a
    // row of the day.
    for (int d = 0; d < 21; ++d) {
        const TDate day = first.AddDays(d);
        std::set<long long> filtered;
        auto rows = school.Main().Connection().Query("select MarkID,CreateDate from Mark where " +
                                                     MarkDaysRange(day, day));
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext())
            if (MarkDayNumber(rows->ReadFloat(1)) == DayNumber(LocalDayOf(day))) filtered.insert(rows->ReadInteger(0));
        EXPECT_EQ(filtered, MarkIds(school, "date(CreateDate)=" + SqlDay(day))) << day.Iso();
    }
    // Spans of 1, 5, 7 and 20 days must select the same rows as the two-sided date() comparison.
    for (int length : {1, 5, 7, 20}) {
        const TDate last = first.AddDays(length - 1);
        SCOPED_TRACE(length);
        EXPECT_EQ(MarkIds(school, MarkDaysCondition(first, last)),
                  MarkIds(school, SqlDay(first) + "<=date(CreateDate) and date(CreateDate)<=" + SqlDay(last)));
    }
}

// The zones include UTC, zones east and west of it, and Pacific/Chatham, whose offset is not a
// whole number of hours.
INSTANTIATE_TEST_SUITE_P(TimeZones, MarkDaysTest,
                         ::testing::Values("UTC0", "Asia/Shanghai", "America/New_York", "Pacific/Chatham",
                                           "Europe/London"));

// EXPLAIN QUERY PLAN gives its readable detail in column 3. The plans must show index searches
// with a two-sided range on bare CreateDate: with the category, with the category and grade, and
// with neither.
TEST(MarkDaysPlan, DayAndRangeReadsUseTheCreateDateIndexes) {
    test::TSchoolFixture school;
    const TDate day(2024, 1, 3);
    auto plan = [&](const std::string& sql) {
        std::string details;
        auto rows = school.Main().Connection().Query("EXPLAIN QUERY PLAN " + sql);
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) details += rows->ReadTextOrEmpty(3) + "\n";
        return details;
    };
    const std::string byCategory =
        plan("select ClassID,Score from Mark where CategoryID=3 and " + MarkDaysCondition(day, day.AddDays(4)));
    EXPECT_NE(byCategory.find("USING INDEX IX_Mark_CategoryID_CreateDate (CategoryID=? AND CreateDate>? AND CreateDate<?)"),
              std::string::npos)
        << byCategory;
    const std::string oneGrade = plan("select ClassID,Period,Score,CreateDate from Mark where CategoryID=3 and GradeID=10 and " +
                                      MarkDaysRange(day, day.AddDays(4)));
    EXPECT_NE(oneGrade.find("USING INDEX IX_Mark_CategoryID_GradeID_CreateDate (CategoryID=? AND GradeID=? AND "
                            "CreateDate>? AND CreateDate<?)"),
              std::string::npos)
        << oneGrade;
    const std::string anyCategory = plan("select count(*) from Mark where " + MarkDaysCondition(day, day));
    EXPECT_NE(anyCategory.find("IX_Mark_CreateDate (CreateDate>? AND CreateDate<?)"), std::string::npos) << anyCategory;
}

}  // namespace
}  // namespace orvanta
