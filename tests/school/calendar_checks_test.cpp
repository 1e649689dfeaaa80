// The checks of the school calendar editor against a real school database: the name, the dates of
// both terms, and the period lists as a table of their own.
#include "school/calendar_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "check_rows.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

using test::Day;
using test::Expected;
using test::Int;
using test::kNull;
using test::Shown;
using test::Txt;

// From the cases: an empty or blank list passes. Periods are start-end pairs separated by single
// spaces; blanks at either end are allowed, and the periods may come in any order. A one-digit
// hour and added seconds are accepted. Each start must come before its end. In a morning list no
// period may reach 13:00 (12:00-12:45 passes, 11:30-13:00 fails), while afternoon lists have no
// such bound (23:00-23:59 passes). Double blanks, tabs, blanks inside a pair, hour 24, minute 60,
// three-digit fields, full-width digits and dots all fail.
TEST(PeriodList, Rules) {
    struct TCase {
        const char* List;
        // Morning chooses which rule the list is checked by; Valid is the expected verdict.
        bool Morning, Valid;
    } cases[] = {
        {"", true, true},
        {"   ", true, true},
        {"08:00-08:45 09:00-09:45", true, true},
        {" 08:00-08:45 09:00-09:45 ", true, true},
        {"09:00-09:45 08:00-08:45", true, true},  // any order
        {"8:00-8:45", true, true},
        {"08:00:00-08:45:30", true, true},
        {"12:00-12:45", true, true},
        {"13:00-13:45", true, false},
        {"13:00-13:45", false, true},
        {"11:30-13:00", true, false},
        {"23:00-23:59", false, true},
        {"08:00-08:00", true, false},
        {"08:45-08:00", false, false},
        {"08:00", true, false},
        {"08:00-", true, false},
        {"-08:45", true, false},
        {"08:00-08:45-09:00", true, false},
        {"08:00-08:45  09:00-09:45", true, false},
        {"08:00-08:45\t09:00-09:45", true, false},
        {"08:00 -08:45", true, false},
        {"24:00-24:30", false, false},
        {"08:60-09:00", true, false},
        {"08:00-08:450", true, false},
        {"123:00-124:00", false, false},
        {"ab:cd-ef:gh", true, false},
        {"０８:00-08:45", true, false},
        {"08.00-08.45", true, false},
    };
    // The list is printed inside quotes so that failing cases differing only in blanks can be told
    // apart.
    for (const TCase& c : cases)
        EXPECT_EQ(IsValidPeriodList(c.List, c.Morning), c.Valid)
            << "\"" << c.List << "\" " << (c.Morning ? "morning" : "afternoon");
}

// Each test gets its own school database; CheckCalendarPost reads the stored calendars through
// School.Main().
class CalendarChecks : public ::testing::Test {
protected:
    test::TSchoolFixture School;
};

// A calendar row with both terms of the school year 2024 and period lists that pass; cases change it.
TEditedRow Calendar(std::initializer_list<std::pair<const char*, TQueryValue>> changes) {
    // AnnualID -1 matches no stored calendar, so the name is compared with all of them. The first
    // term ends 2025-01-20 and the second starts 2025-02-17, so the terms do not touch. Term2AM as
    // NULL and Term2PM as "" both pass as empty lists.
    TEditedRow row = test::Row({{"AnnualID", Int(-1)},
                                {"Name", Txt("2024")},
                                {"Term1StartDate", Day(2024, 9, 1)},
                                {"Term1EndDate", Day(2025, 1, 20)},
                                {"Term2StartDate", Day(2025, 2, 17)},
                                {"Term2EndDate", Day(2025, 7, 5)},
                                {"Term1AM", Txt("08:00-08:45 09:00-09:45")},
                                {"Term1PM", Txt("14:00-14:45")},
                                {"Term2AM", kNull},
                                {"Term2PM", Txt("")}});
    // Set gives each named field its new value, so a case lists only what differs from this
    // passing row.
    for (const auto& [field, value] : changes) row.Set(field, value);
    return row;
}

TEST_F(CalendarChecks, Post) {
    // Two calendars are stored. "2023" comes through AddAnnual, and a second one is inserted by
    // raw SQL with a name holding both a single and a double quote. The duplicate-name check must
    // therefore match a name containing both quote characters.
    const int stored = School.AddAnnual("2023", "2023-09-01", "2024-01-20");
    School.Execute("insert into Annual(Name,Term1StartDate,Term1EndDate) values('O''Hara\"s',1,2)");
    // A null Message means the row is expected to pass; Expected turns it into "passes" so both
    // sides compare as strings.
    struct TCase {
        const char* What;
        TEditedRow Row;
        const char* Message;
    } cases[] = {
        {"two terms with periods", Calendar({}), nullptr},
        {"the first term only, no periods",
         Calendar(
             {{"Term2StartDate", kNull}, {"Term2EndDate", kNull}, {"Term1AM", kNull}, {"Term1PM", kNull}}),
         nullptr},
        {"no name", Calendar({{"Name", Txt(" ")}}), "名称不能为空。"},
        {"another calendar's name", Calendar({{"Name", Txt(" 2023 ")}}), "名称已经存在。"},
        {"a stored calendar keeps its name", Calendar({{"AnnualID", Int(stored)}, {"Name", Txt("2023")}}),
         nullptr},
        {"a name with quotes", Calendar({{"Name", Txt("O'Hara\"s")}}), "名称已经存在。"},
        {"no first-term start", Calendar({{"Term1StartDate", kNull}}), "第1学期起始日期不能为空。"},
        {"a first-term start that is no date", Calendar({{"Term1StartDate", Txt("九月一日")}}),
         "第1学期起始日期不能为空。"},
        {"no first-term end", Calendar({{"Term1EndDate", Txt("")}}), "第1学期终止日期不能为空。"},
        {"a first term ending before it starts", Calendar({{"Term1EndDate", Day(2024, 8, 31)}}),
         "第1学期日期范围有误。"},
        {"a first term of one day",
         Calendar({{"Term1EndDate", Day(2024, 9, 1)}, {"Term2StartDate", Day(2024, 9, 1)}}), nullptr},
        {"days compare, not times of day",
         Calendar({{"Term1EndDate", TQueryValue::DateTime(TDate(2024, 9, 1), 0, 0, 0)},
                   {"Term1StartDate", TQueryValue::DateTime(TDate(2024, 9, 1), 18, 0, 0)},
                   {"Term2StartDate", Day(2024, 9, 2)}}),
         nullptr},
        {"dates as texts",
         Calendar({{"Term1StartDate", Txt("2024-9-1")}, {"Term1EndDate", Txt("2025-01-20")}}), nullptr},
        {"a second-term end without its start", Calendar({{"Term2StartDate", kNull}}),
         "第2学期起始日期不能为空。"},
        {"a second-term start without its end", Calendar({{"Term2EndDate", kNull}}),
         "第2学期终止日期不能为空。"},
        {"a second term ending before it starts", Calendar({{"Term2EndDate", Day(2025, 2, 16)}}),
         "第2学期日期范围有误。"},
        {"a second term starting before the first ends", Calendar({{"Term2StartDate", Day(2025, 1, 19)}}),
         "第1、2学期间日期范围有误。"},
        {"a second term starting the day the first ends", Calendar({{"Term2StartDate", Day(2025, 1, 20)}}),
         nullptr},
        {"first-term morning", Calendar({{"Term1AM", Txt("13:00-13:45")}}), "第1学期上午课时有误。"},
        {"first-term afternoon", Calendar({{"Term1PM", Txt("14:00-14:00")}}), "第1学期下午课时有误。"},
        {"second-term morning", Calendar({{"Term2AM", Txt("08:00-08:45  09:00-09:45")}}),
         "第2学期上午课时有误。"},
        {"second-term afternoon", Calendar({{"Term2PM", Txt("14:00")}}), "第2学期下午课时有误。"},
        {"an afternoon list may run past 12", Calendar({{"Term2PM", Txt("13:00-13:45")}}), nullptr},
        {"the first wrong list speaks", Calendar({{"Term2PM", Txt("x")}, {"Term1PM", Txt("y")}}),
         "第1学期下午课时有误。"},
        {"periods are checked without a second term",
         Calendar({{"Term2StartDate", kNull}, {"Term2EndDate", kNull}, {"Term2AM", Txt("13:00-13:45")}}),
         "第2学期上午课时有误。"},
        {"dates come before periods", Calendar({{"Term2EndDate", kNull}, {"Term1AM", Txt("x")}}),
         "第2学期终止日期不能为空。"},
    };
    // From the cases: the name is trimmed before comparing, so " 2023 " clashes with "2023", while
    // a row whose AnnualID is the stored calendar's keeps that calendar's name. A term date that
    // is not a date counts as missing, and texts like "2024-9-1" are read as dates. Days compare,
    // not times, so a term may start at 18:00 and end at 00:00 on one day. The second term may
    // start on the first term's last day, 2025-01-20, but not on 2025-01-19.
    for (const auto& c : cases)
        EXPECT_EQ(Shown(CheckCalendarPost(School.Main(), c.Row)), Expected(c.Message)) << c.What;
}

}  // namespace
}  // namespace orvanta
