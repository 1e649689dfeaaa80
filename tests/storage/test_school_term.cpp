// School terms and their weeks read from the calendar, and the demo school.
#include <gtest/gtest.h>

#include <memory>

#include "base/password_hash.h"
#include "base/program_log.h"
#include "storage/domain.h"
#include "storage/orvanta_db.h"
#include "storage/sample_school.h"
#include "storage_test_helpers.h"

namespace orvanta {
namespace {

// Writes school years straight into Annual, so FindSchoolTerm and WeekCombo are tested against
// known date ranges.
class SchoolTerm : public test::TMainDatabaseTest {
protected:
    // An empty string becomes NULL, which lets a year have only a first term.
    static std::string Day(const std::string& iso) {
        return iso.empty() ? "NULL" : "julianday(datetime(\"" + iso + "\",\"localtime\"))";
    }
    void AddYear(const std::string& name, const std::string& s1, const std::string& e1, const std::string& s2 = {},
                 const std::string& e2 = {}) {
        Db->Connection().Execute("insert into Annual(Name,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate) "
                                 "values(\"" + name + "\"," + Day(s1) + "," + Day(e1) + "," + Day(s2) + "," + Day(e2) +
                                 ")");
    }
    // Dereferences the parsed date without a check, so only valid ISO literals may be passed.
    static TDate D(const char* iso) { return *TDate::Parse(iso); }
};

// Term 1 starts on Friday 2023-09-01, so week 1 begins on the Monday before it, 2023-08-28. The
// last week begins 2024-01-15, the Monday before the end date 2024-01-20.
TEST_F(SchoolTerm, WeeksRunFromTheMondayOfTheStartToTheMondayOfTheEnd) {
    AddYear("2023学年", "2023-09-01", "2024-01-20", "2024-02-26", "2024-07-05");
    const TSchoolTerm term = Db->FindSchoolTerm(D("2023-09-04"), false);
    ASSERT_EQ(term.TermNumber, 1);
    EXPECT_EQ(term.Name, "2023学年");
    const auto weeks = term.WeekMondays();
    EXPECT_EQ(weeks.front(), D("2023-08-28"));
    EXPECT_EQ(weeks.back(), D("2024-01-15"));
    EXPECT_EQ(term.WeekOf(D("2023-09-04")), 2);  // a Monday belongs to its own week
    // Sunday 2023-09-03 still belongs to the week that began on 2023-08-28.
    EXPECT_EQ(term.WeekOf(D("2023-09-03")), 1);

    // 2024-02-01 falls between the two terms, so it gives term number 0.
    EXPECT_EQ(Db->FindSchoolTerm(D("2024-03-01"), false).TermNumber, 2);
    EXPECT_EQ(Db->FindSchoolTerm(D("2024-02-01"), true).TermNumber, 0);
}

// The two years have identical ranges, and the one inserted last is chosen.
TEST_F(SchoolTerm, TheNewestOverlappingYearWins) {
    AddYear("旧学年", "2023-09-01", "2024-01-20");
    AddYear("新学年", "2023-09-01", "2024-01-20");
    EXPECT_EQ(Db->FindSchoolTerm(D("2023-10-10"), true).Name, "新学年");
}

// Item 0 is the term heading, so the week of 2023-09-01 sits at index 1. The last week is 21
// because 2023-08-28 to 2024-01-15 is 140 days, or 20 weeks, after week 1.
TEST_F(SchoolTerm, WeekComboListsTheTermAndSelectsTheWeekOfTheDate) {
    AddYear("2023学年", "2023-09-01", "2024-01-20");
    TWeekCombo combo = Db->WeekCombo(D("2023-09-01"));
    ASSERT_GE(combo.Items.size(), 3u);
    EXPECT_EQ(combo.Items[0], "2023学年 第1学期");
    EXPECT_EQ(combo.Items[1], "第1周 2023-08-28");
    EXPECT_EQ(combo.Items.back(), "第21周 2024-01-15");
    EXPECT_EQ(combo.SelectedIndex, 1);

    // A date outside every term gives the single item N/A, selected.
    combo = Db->WeekCombo(D("2025-05-05"));
    EXPECT_EQ(combo.Items, std::vector<std::string>{"N/A"});
    EXPECT_EQ(combo.SelectedIndex, 0);
}

TEST_F(SchoolTerm, AnUnreadableCalendarMeansNoTerm) {
    Db->Connection().Execute("drop table Annual");
    // The boolean only changes failure handling: true yields no term, false lets ESQLite3 escape.
    EXPECT_EQ(Db->FindSchoolTerm(D("2024-01-01"), true).TermNumber, 0);
    EXPECT_THROW(Db->FindSchoolTerm(D("2024-01-01"), false), ESQLite3);
}

TEST_F(SchoolTerm, DemoSchoolFillsAnEmptyDatabaseOnce) {
    const TDate today = D("2026-12-16");
    const auto accounts = FillSampleSchool(*Db, today);
    ASSERT_EQ(accounts.size(), 3u);
    auto& c = Db->Connection();
    EXPECT_GT(c.QueryInt64("select count(*) from Class where Actived=1"), 10);
    EXPECT_GT(c.QueryInt64("select count(*) from Mark"), 500);
    EXPECT_EQ(c.QueryInt64("select count(*) from Mark where date(CreateDate)>date(\"2026-12-16\",\"localtime\")"), 0);
    EXPECT_EQ(Db->FindSchoolTerm(today, true).TermNumber, 1);
    // Passwords are random, stored only as hashes, and verify.
    EXPECT_NE(accounts[0].Password, accounts[1].Password);
    // Comparing against admin's stored hash shows that the first returned account is admin.
    const std::string stored = c.QueryText("select Password from User where Username=\"admin\"");
    EXPECT_NE(stored, accounts[0].Password);
    EXPECT_TRUE(VerifyPassword(stored, accounts[0].Password));
    // Every hygiene mark carries one detail score per rule.
    EXPECT_EQ(c.QueryInt64("select count(*) from Mark where CategoryID=3 and ScoreDetail is null"), 0);
    // Each teacher may score the classes they head in two categories; the marks were entered by the
    // administrator.
    for (const char* teacher : {"zhanglaoshi", "lilaoshi"}) {
        const std::string user = "(select UserID from User where Username=\"" + std::string(teacher) + "\")";
        // ClassList must hold the IDs of the teacher's headed classes in ascending order, joined
        // by backticks.
        EXPECT_EQ(c.QueryText("select ClassList from User where UserID=" + user),
                  c.QueryText("select group_concat(ClassID,'`') from (select ClassID from Class where MasterID=" +
                              user + " order by ClassID)"))
            << teacher;
        EXPECT_GT(c.QueryInt64("select count(*) from Class where MasterID=" + user), 5) << teacher;
        EXPECT_EQ(TIntList(c.QueryText("select ItemList from User where UserID=" + user), false).Count(), 2u)
            << teacher;
    }
    EXPECT_EQ(c.QueryInt64("select count(*) from Mark where MarkerID<>(select UserID from User where "
                           "Username=\"admin\")"),
              0);
    EXPECT_TRUE(FillSampleSchool(*Db, today).empty());  // never twice
}

// The probes cover mid-August, the turn of January into February, and July, checking that one of
// the two terms contains each date.
TEST(DemoSchoolYear, EveryDayOfTheYearLiesInATerm) {
    for (const char* day : {"2026-08-15", "2026-08-16", "2027-01-31", "2027-02-01", "2026-07-20", "2026-12-16"}) {
        const TDate date = *TDate::Parse(day);
        const TSampleYear year = SampleSchoolYear(date);
        const bool inTerm = (year.Term1Start <= date && date <= year.Term1End) ||
                            (year.Term2Start <= date && date <= year.Term2End);
        EXPECT_TRUE(inTerm) << day;
        // Term 2 starts the day after term 1 ends, so no day between them is left out.
        EXPECT_EQ(year.Term1End.AddDays(1), year.Term2Start);
    }
}

}  // namespace
}  // namespace orvanta
