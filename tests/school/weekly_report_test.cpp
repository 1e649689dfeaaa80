// The weekly report of the school-data layer against a real school file: its averages cell by cell
// against one average query per cell, the rules that shape it, its selectors, and the plan of its
// one query.
#include "school/weekly_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "local_time_zone.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

constexpr int kGrade7 = 10;     // 初一 of the seed grades
constexpr int kGrade8 = 11;     // 初二, no classes unless a test adds some
constexpr int kExercise = 1;    // 课间操, scored per day
constexpr int kEyes = 2;        // 眼保健操, scored per day
constexpr int kDiscipline = 7;  // 课堂纪律, scored per period

// Parses a test date. Every text passed is a valid day.
TDate Day(const std::string& text) { return *TDate::Parse(text); }

class WeeklyReportTest : public ::testing::Test {
protected:
    WeeklyReportTest() {
        // Added out of order: the report follows the list's order (by number), not the insertion.
        ClassB = School.AddClass(kGrade7, 2, "二班");
        ClassA = School.AddClass(kGrade7, 1, "一班");
        ClassC = School.AddClass(kGrade7, 3, "三班");
        Inactive = School.AddClass(kGrade7, 4, "四班", /*active=*/false);
        // A class of grade 12, kGrade8 + 1. Its marks must never reach a grade 7 report.
        OtherGrade = School.AddClass(kGrade8 + 1, 1, "初三一班");
        // Reloads the lists so the new classes are known, then copies the layout, which each test
        // changes on its own copy.
        School.ReloadLists();
        Layout = School.State().Layout;
    }

    // Pairs the fixture's database and lists with this test's Layout, so a change to MaxDayPerWeek
    // takes effect at the next call.
    TSchoolContext Context() { return {School.Main(), School.State().Lists, Layout}; }

    // Grade 7, with Today set to 2024-01-03, a Wednesday. Tests change fields of the returned
    // request as they need.
    static TReportRequest Request(std::vector<int> categories, const std::string& first,
                                  const std::string& last) {
        TReportRequest request;
        request.GradeID = kGrade7;
        request.CategoryIDs = std::move(categories);
        request.Range = {Day(first), Day(last)};
        request.Today = Day("2024-01-03");
        return request;
    }

    // A mark whose CreateDate is the Julian day of local midnight of day plus milliseconds.
    void AddMarkAt(int categoryId, int classId, int period, double score, const TDate& day,
                   double milliseconds) {
        // The offset turns the date's serial into the Julian day at the start of that day, and the
        // fraction adds the time of day: 43200000 ms is half a day, +0.5. Negative milliseconds
        // land on the day before.
        const double julian = static_cast<double>(day.Serial()) + 2415018.5 + milliseconds / 86400000.0;
        // CreateDate and MarkDateTime get the same value, and GradeID is grade 7 for every class,
        // so only ClassID tells OtherGrade's marks apart.
        School.Main().Connection().Execute(
            "insert into Mark(CategoryID,GradeID,ClassID,Period,Score,MarkerID,CreateDate,MarkDateTime) "
            "values(?,?,?,?,?,0,?,?)",
            {SqlInt(categoryId), SqlInt(kGrade7), SqlInt(classId), SqlInt(period), TSqlParam(score),
             TSqlParam(julian), TSqlParam(julian)});
    }

    test::TSchoolFixture School;
    TLayoutSettings Layout;
    int ClassA = 0, ClassB = 0, ClassC = 0, Inactive = 0, OtherGrade = 0;
};

// ---- The averages against one avg() query per cell -------------------------------------------------

class WeeklyAveragesTest : public WeeklyReportTest {
protected:
    // Marks from the Thursday before the three reported weeks to the Tuesday after, for every class, in
    // the two reported categories and one that is not reported, at random times of day, with periods
    // of both kinds (and a few invalid ones) in every category, on weekends too, and a string of marks
    // around every midnight.
    void SetUp() override {
        // A fixed seed makes the marks the same on every run, so a failure can be repeated.
        std::mt19937 random(20240304);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        // Offsets in milliseconds from midnight, down to fractions of one, to probe which day a
        // mark on the edge belongs to.
        const double nearMidnight[] = {-1000, -1, -0.6, -0.4, 0, 0.4, 1, 1000};
        TSQLite3DB& db = School.Main().Connection();
        // One transaction around the many inserts, committed once after the loop.
        db.BeginTransaction();
        // From Thursday 29 February to Tuesday 26 March, so there are marks before, inside and
        // after the weeks reported.
        for (TDate day = Day("2024-02-29"); day <= Day("2024-03-26"); day = day.AddDays(1)) {
            // The inactive and other-grade classes get marks too, and the report must leave them
            // out.
            for (int classId : {ClassA, ClassB, ClassC, Inactive, OtherGrade}) {
                for (int category : {kExercise, kDiscipline, kEyes}) {
                    // Class C has only weekend marks of the per-day category in the week of 11 March.
                    if (classId == ClassC && category == kExercise && Day("2024-03-11") <= day &&
                        day <= Day("2024-03-15"))
                        continue;
                    const bool perPeriod = category == kDiscipline;
                    // Zero to three marks per class, category and day.
                    for (int n = pick(0, 3); n > 0; --n) {
                        const bool ownKind = pick(0, 4) > 0;
                        // Now and then a period below 0, which belongs to neither kind.
                        const int period = pick(0, 19) == 0 ? -1 : perPeriod == ownKind ? pick(1, 6) : 0;
                        // Scores from 0 to 10 in steps of 0.25.
                        const double score = pick(0, 40) / 4.0;
                        // A random whole second of the day.
                        AddMarkAt(category, classId, period, score, day, pick(0, 86399) * 1000.0);
                    }
                }
            }
            int step = 0;
            for (double milliseconds : nearMidnight) {
                // Sixteen marks a day around midnight: A's per-day marks score 1 to 8, and B's
                // per-period marks use periods 1 to 3.
                AddMarkAt(kExercise, ClassA, 0, 1 + step % 9, day, milliseconds);
                AddMarkAt(kDiscipline, ClassB, 1 + step % 3, 10 - step % 7, day, milliseconds);
                ++step;
            }
        }
        db.CommitTransaction();
    }

    // One cell averaged on its own: one avg() query with the report's day tests written out.
    double CellQuery(const TReportCategory& category, const TReportClass& item, const TReportWeek& week) {
        // Each cell's expectation comes from plain SQL. It selects Period=0 or Period>0 by the
        // category's kind, and the day of CreateDate from the week's Monday to its last school
        // day.
        return School.Main().Connection().QueryFloat(
            "select avg(Score) from Mark where CategoryID=" + std::to_string(category.CategoryID) +
            (category.PerPeriod ? " and Period>0" : " and Period=0") +
            " and ClassID=" + std::to_string(item.ClassID) + " and (" + SqlDay(week.Monday) +
            "<=date(CreateDate) and date(CreateDate)<=" + SqlDay(week.LastSchoolDay) + ")");
    }
};

TEST_F(WeeklyAveragesTest, EqualOneAverageQueryPerCellInEveryZoneAndWeekLength) {
    // Greenwich, east of it (the school's own zone), and west of it with the change to summer time on
    // the Sunday before the second week: west of Greenwich the engine's local day of a date is the day
    // before.
    for (const char* zone : {"UTC0", "CST-8", "EST5EDT,M3.2.0,M11.1.0"}) {
        test::TLocalTimeZone local(zone);
        // With five days each week ends on Friday, with seven on Sunday, which changes which
        // weekend marks count.
        for (int days : {5, 7}) {
            SCOPED_TRACE(std::string(zone) + ", " + std::to_string(days) + " school days");
            Layout.MaxDayPerWeek = days;
            TWeeklyReport report =
                PlanWeeklyReport(Context(), Request({kDiscipline, kExercise}, "2024-03-06", "2024-03-20"));
            LoadWeeklyAverages(Context(), report);
            ASSERT_EQ(report.Weeks.size(), 3u);
            ASSERT_EQ(report.Categories.size(), 2u);
            ASSERT_EQ(report.Classes.size(), 3u);
            int marked = 0;
            for (std::size_t w = 0; w < report.Weeks.size(); ++w)
                for (std::size_t c = 0; c < report.Categories.size(); ++c)
                    for (std::size_t k = 0; k < report.Classes.size(); ++k) {
                        const double expected =
                            CellQuery(report.Categories[c], report.Classes[k], report.Weeks[w]);
                        EXPECT_NEAR(report.Average(w, c, k), expected, 1e-9)
                            << report.Weeks[w].Monday.Iso() << " " << report.Categories[c].Name << " "
                            << report.Classes[k].Name;
                        // A cell with no marks counts as 0 here. More than 12 of the 18 cells must
                        // have marks for the comparison to mean anything.
                        marked += expected != 0;
                    }
            EXPECT_GT(marked, 12) << "the data set leaves most cells with marks";
        }
    }
}

TEST_F(WeeklyAveragesTest, WeekendMarksCountOnlyWhenTheWeekHasTheirDay) {
    test::TLocalTimeZone local("CST-8");
    // Two weekend marks for C in the week of 11 March, a week in which SetUp gave C no weekday
    // marks of this category.
    AddMarkAt(kExercise, ClassC, 0, 9, Day("2024-03-16"), 10 * 3600000.0);
    AddMarkAt(kExercise, ClassC, 0, 3, Day("2024-03-17"), 10 * 3600000.0);
    for (int days : {5, 6, 7}) {
        Layout.MaxDayPerWeek = days;
        TWeeklyReport report = PlanWeeklyReport(Context(), Request({kExercise}, "2024-03-11", "2024-03-11"));
        LoadWeeklyAverages(Context(), report);
        ASSERT_EQ(report.Classes[2].ClassID, ClassC);
        const double expected = CellQuery(report.Categories[0], report.Classes[2], report.Weeks[0]);
        EXPECT_EQ(report.Average(0, 0, 2), expected) << days << " school days";
        // With five days the week ends on Friday and the cell stays 0. Six days take in Saturday,
        // and seven take in Sunday too.
        EXPECT_EQ(report.Average(0, 0, 2) != 0, days >= 6) << days << " school days";
    }
}

// ---- The rules that shape the report ------------------------------------------------------------------

TEST_F(WeeklyReportTest, ChosenCategoriesClassesAndWeeks) {
    // The last argument false makes the category hidden. It is never reported, whether asked for
    // or set as the home page's.
    const int hidden = School.AddCategory("隐藏项", 3, 0, false, false, false);
    School.ReloadLists();
    struct TCase {
        const char* Name;
        int Grade;
        std::vector<int> Asked;
        int Home;
        const char* First;
        const char* Last;
        std::vector<int> Categories;  // expected, in the school's order
        bool Classes;                 // the grade's active classes, or none
        std::size_t Weeks;
        const char* LastMonday;
        bool Totals;
    };
    const TCase cases[] = {
        {"single category, no sums",
         kGrade7,
         {kExercise},
         0,
         "2024-01-03",
         "2024-01-03",
         {kExercise},
         true,
         1,
         "2024-01-01",
         false},
        {"the school's order, not the asked order",
         kGrade7,
         {kDiscipline, kExercise},
         0,
         "2024-01-01",
         "2024-01-05",
         {kExercise, kDiscipline},
         true,
         1,
         "2024-01-01",
         true},
        {"the home page's category joins",
         kGrade7,
         {kExercise},
         kDiscipline,
         "2024-01-01",
         "2024-01-05",
         {kExercise, kDiscipline},
         true,
         1,
         "2024-01-01",
         true},
        {"the home page's category alone",
         kGrade7,
         {},
         kEyes,
         "2024-01-01",
         "2024-01-05",
         {kEyes},
         true,
         1,
         "2024-01-01",
         false},
        {"asked twice, reported once",
         kGrade7,
         {kEyes, kEyes},
         kEyes,
         "2024-01-01",
         "2024-01-05",
         {kEyes},
         true,
         1,
         "2024-01-01",
         false},
        {"a hidden category never",
         kGrade7,
         {hidden},
         hidden,
         "2024-01-01",
         "2024-01-05",
         {},
         true,
         1,
         "2024-01-01",
         false},
        {"a hidden category beside a visible one",
         kGrade7,
         {hidden, kEyes},
         0,
         "2024-01-01",
         "2024-01-05",
         {kEyes},
         true,
         1,
         "2024-01-01",
         false},
        {"unknown ids ignored",
         kGrade7,
         {999, 0, -1},
         0,
         "2024-01-01",
         "2024-01-05",
         {},
         true,
         1,
         "2024-01-01",
         false},
        {"a grade without classes",
         kGrade8,
         {kExercise, kEyes},
         0,
         "2024-01-01",
         "2024-01-05",
         {kExercise, kEyes},
         false,
         1,
         "2024-01-01",
         true},
        {"a weekend range is its week",
         kGrade7,
         {kExercise},
         0,
         "2024-01-06",
         "2024-01-07",
         {kExercise},
         true,
         1,
         "2024-01-01",
         false},
        {"Monday to Monday",
         kGrade7,
         {kExercise},
         0,
         "2023-12-31",
         "2024-01-15",
         {kExercise},
         true,
         4,
         "2024-01-15",
         false},
        {"cut at sixty weeks",
         kGrade7,
         {kExercise},
         0,
         "2020-01-08",
         "2024-01-01",
         {kExercise},
         true,
         60,
         "2021-02-22",
         false},
    };
    // Totals appear only with two or more categories, even when the grade has no classes. A range
    // starting on Sunday 2023-12-31 begins on Monday 25 December, so four weeks run to 15 January.
    // The sixty-week cut keeps the earliest weeks: from Monday 2020-01-06, 59 weeks on is
    // 2021-02-22.
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        TReportRequest request = Request(item.Asked, item.First, item.Last);
        request.GradeID = item.Grade;
        // The home page's category joins the asked ones only once, in the school's order.
        request.HomeCategoryID = item.Home;
        const TWeeklyReport report = PlanWeeklyReport(Context(), request);
        std::vector<int> categories;
        for (const TReportCategory& category : report.Categories) categories.push_back(category.CategoryID);
        EXPECT_EQ(categories, item.Categories);
        std::vector<int> classes;
        for (const TReportClass& reported : report.Classes) classes.push_back(reported.ClassID);
        const std::vector<int> gradeClasses = {ClassA, ClassB, ClassC};
        EXPECT_EQ(classes, item.Classes ? gradeClasses : std::vector<int>());
        // The report is empty when it has no categories or no classes, whatever its weeks.
        EXPECT_EQ(report.Empty(), categories.empty() || classes.empty());
        ASSERT_EQ(report.Weeks.size(), item.Weeks);
        // The first week starts on the Monday of the range's first day.
        EXPECT_EQ(report.Weeks.front().Monday, Day(item.First).Monday());
        EXPECT_EQ(report.Weeks.back().Monday, Day(item.LastMonday));
        EXPECT_EQ(report.HasTotals(), item.Totals);
        // Planning sizes Averages to weeks × categories × classes, all 0, before any load.
        EXPECT_EQ(report.Averages, std::vector<double>(item.Weeks * categories.size() * classes.size(), 0.0));
    }
}

TEST_F(WeeklyReportTest, WeeksCarryTheirSchoolDaysNumberAndTodaysMark) {
    struct TCase {
        int DaysPerWeek;  // the layout's setting, clamped to 1 ... 7
        bool Numbered;
        const char* Today;
        const char* LastSchoolDay;  // of the first week
        int CurrentWeek;            // index, or -1
    };
    const TCase cases[] = {
        {5, false, "2024-01-10", "2024-01-05", 1},  // a Wednesday of the second week
        {5, true, "2024-01-13", "2024-01-05", -1},  // a Saturday is no school day
        {6, true, "2024-01-13", "2024-01-06", 1},  {7, false, "2024-01-07", "2024-01-07", 0},
        {0, false, "2024-01-01", "2024-01-01", 0}, {9, false, "2024-01-21", "2024-01-07", 2},
    };
    // Clamping makes 0 days a week of Monday alone and 9 days a week ending on Sunday. With five
    // days a Saturday lies in no week's school days, so no week is current. With six days the same
    // Saturday is in the second week.
    for (const TCase& item : cases) {
        SCOPED_TRACE(std::to_string(item.DaysPerWeek) + " days, today " + item.Today);
        Layout.MaxDayPerWeek = item.DaysPerWeek;
        // 2 to 19 January spans the weeks of 1, 8 and 15 January.
        TReportRequest request = Request({kExercise}, "2024-01-02", "2024-01-19");
        request.NumberedWeeks = item.Numbered;
        request.Today = Day(item.Today);
        const TWeeklyReport report = PlanWeeklyReport(Context(), request);
        ASSERT_EQ(report.Weeks.size(), 3u);
        EXPECT_EQ(report.Weeks[0].LastSchoolDay, Day(item.LastSchoolDay));
        for (std::size_t w = 0; w < report.Weeks.size(); ++w) {
            EXPECT_EQ(report.Weeks[w].Monday, Day("2024-01-01").AddDays(7 * static_cast<long>(w)));
            EXPECT_EQ(report.Weeks[w].LastSchoolDay,
                      report.Weeks[0].LastSchoolDay.AddDays(7 * static_cast<long>(w)));
            // Numbered weeks count from 1. Otherwise Number stays 0.
            EXPECT_EQ(report.Weeks[w].Number, item.Numbered ? static_cast<int>(w) + 1 : 0);
            EXPECT_EQ(report.Weeks[w].Current, static_cast<int>(w) == item.CurrentWeek) << w;
        }
    }
}

TEST_F(WeeklyReportTest, TotalsAddTheCategoriesOfAClassAndWeek) {
    // In week 1, A scores 8 and 9.5 in 课间操, averaging 8.75, and 6 in 课堂纪律, a total of 14.75. B's
    // only mark, 7, falls on 8 January, which is in week 2.
    School.AddMark(kExercise, kGrade7, ClassA, 0, 8, "2024-01-02");
    School.AddMark(kExercise, kGrade7, ClassA, 0, 9.5, "2024-01-05");
    School.AddMark(kDiscipline, kGrade7, ClassA, 1, 6, "2024-01-03");
    School.AddMark(kDiscipline, kGrade7, ClassB, 2, 7, "2024-01-08");
    TWeeklyReport report =
        PlanWeeklyReport(Context(), Request({kExercise, kDiscipline}, "2024-01-01", "2024-01-08"));
    LoadWeeklyAverages(Context(), report);
    EXPECT_EQ(report.Average(0, 0, 0), 8.75);
    EXPECT_EQ(report.Average(0, 1, 0), 6);
    EXPECT_EQ(report.Total(0, 0), 14.75);
    EXPECT_EQ(report.Total(0, 1), 0);
    EXPECT_EQ(report.Total(1, 1), 7);
    // Loading leaves no transaction open.
    EXPECT_FALSE(School.Main().Connection().InTransaction());
}

TEST_F(WeeklyReportTest, AveragingErrorPropagatesAndLeavesTheZeros) {
    School.AddMark(kExercise, kGrade7, ClassA, 0, 8, "2024-01-02");
    TWeeklyReport report = PlanWeeklyReport(Context(), Request({kExercise}, "2024-01-01", "2024-01-05"));
    // The table is dropped after planning, so only the averaging query fails.
    School.Execute("drop table Mark");
    EXPECT_THROW(LoadWeeklyAverages(Context(), report), ESQLite3);
    // One week, one category and three classes: the three zeros from planning stay.
    EXPECT_EQ(report.Averages, std::vector<double>(3, 0.0));
    EXPECT_FALSE(School.Main().Connection().InTransaction());
}

TEST_F(WeeklyReportTest, AveragingQueryReadsARangeOfAMarkIndex) {
    School.AddMark(kExercise, kGrade7, ClassA, 0, 8, "2024-01-02");
    for (const std::vector<int>& categories :
         {std::vector<int>{kExercise}, std::vector<int>{kExercise, kDiscipline}}) {
        const TWeeklyReport report =
            PlanWeeklyReport(Context(), Request(categories, "2023-09-01", "2024-01-20"));
        // The report's own averaging SQL, as the engine plans it.
        auto plan = School.Main().Connection().Query("EXPLAIN QUERY PLAN " + WeeklyAveragesSql(report));
        bool indexRange = false;
        std::string details;
        for (plan->Rewind(); !plan->AtEnd(); plan->MoveNext()) {
            const std::string detail = plan->Text("detail");
            details += detail + "\n";
            // No plan line may scan the whole of Mark.
            EXPECT_FALSE(detail.rfind("SCAN", 0) == 0 && detail.find("Mark") != std::string::npos) << detail;
            // A SEARCH on an IX_Mark_ index bounded by CreateDate shows that the date range is
            // read from the index.
            if (detail.rfind("SEARCH", 0) == 0 && detail.find("INDEX IX_Mark_") != std::string::npos &&
                detail.find("CreateDate>") != std::string::npos)
                indexRange = true;
        }
        EXPECT_TRUE(indexRange) << details;
    }
}

// ---- The selectors ---------------------------------------------------------------------------------------

TEST_F(WeeklyReportTest, SelectorsOfferGradesTermsAndVisibleCategories) {
    const int hidden = School.AddCategory("隐藏项", 3, 0, false, false, false);
    School.ReloadLists();
    // No term 2, so this annual offers term 1 only.
    School.AddAnnual("2024-2025学年", "2024-09-01", "2025-01-18");  // no term 2
    School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-19", "2024-07-05");
    // A second row for 2023-2024 whose term 2 ends before it starts. That term is left out, and
    // its term 1 is kept.
    School.AddAnnual("2023-2024学年", "2024-02-19", "2024-07-05", "2024-07-06",
                     "2024-07-01");  // term 2 reversed
    struct TCase {
        const char* Name;
        std::optional<TDaySpan> Chosen;
        bool ThisWeek;
        int ChosenIndex;  // of the expected terms below, or -1
    };
    const TCase cases[] = {
        {"nothing chosen", std::nullopt, false, -1},
        {"this week", TDaySpan{Day("2024-01-01"), Day("2024-01-05")}, true, -1},
        {"a term", TDaySpan{Day("2023-09-01"), Day("2024-01-20")}, false, 1},
        {"days of two terms: the first names the report", TDaySpan{Day("2024-02-19"), Day("2024-07-05")},
         false, 0},
        {"days of no term", TDaySpan{Day("2023-09-01"), Day("2024-01-21")}, false, -1},
    };
    // A chosen span matches a term only by exact days. 2024-02-19 to 2024-07-05 equals two terms,
    // and ChosenTerm returns the first of them. One day past a term's end matches none.
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        TReportRequest request = Request({kEyes, hidden}, "2024-01-01", "2024-01-05");
        request.HomeCategoryID = kDiscipline;
        request.ChosenTerm = item.Chosen;
        const TReportSelectors selectors = LoadReportSelectors(Context(), request);

        // All 15 seed grades are offered, and only the request's grade is chosen. Index 9 is 初一.
        ASSERT_EQ(selectors.Grades.size(), 15u);
        for (const TReportGradeChoice& grade : selectors.Grades)
            EXPECT_EQ(grade.Chosen, grade.GradeID == kGrade7) << grade.Name;
        EXPECT_EQ(selectors.Grades[9].Name, "初一");

        // This week runs from the Monday before Today, 2024-01-03, to the Friday, the layout's
        // last school day.
        EXPECT_EQ(selectors.ThisWeek, (TDaySpan{Day("2024-01-01"), Day("2024-01-05")}));
        EXPECT_EQ(selectors.ThisWeekChosen, item.ThisWeek);
        // By name, the later row of a name first; a term without both dates or in the wrong order is left
        // out.
        const std::vector<std::pair<int, TDaySpan>> terms = {
            {1, {Day("2024-02-19"), Day("2024-07-05")}},
            {1, {Day("2023-09-01"), Day("2024-01-20")}},
            {2, {Day("2024-02-19"), Day("2024-07-05")}},
            {1, {Day("2024-09-01"), Day("2025-01-18")}},
        };
        ASSERT_EQ(selectors.Terms.size(), terms.size());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            EXPECT_EQ(selectors.Terms[t].AnnualName, t < 3 ? "2023-2024学年" : "2024-2025学年");
            EXPECT_EQ(selectors.Terms[t].Term, terms[t].first) << t;
            EXPECT_EQ(selectors.Terms[t].Days, terms[t].second) << t;
            EXPECT_EQ(selectors.Terms[t].Chosen, item.Chosen == terms[t].second) << t;
        }
        const TReportTermChoice* chosen = selectors.ChosenTerm();
        EXPECT_EQ(chosen, item.ChosenIndex < 0 ? nullptr : &selectors.Terms[item.ChosenIndex]);

        std::vector<std::pair<int, bool>> categories;
        for (const TReportCategoryChoice& category : selectors.Categories)
            categories.emplace_back(category.CategoryID, category.Chosen);
        // The hidden category is left out. The asked kEyes and the home kDiscipline are the chosen
        // ones.
        EXPECT_EQ(categories,
                  (std::vector<std::pair<int, bool>>{
                      {1, false}, {2, true}, {3, false}, {4, false}, {5, false}, {6, false}, {7, true}}));
    }
}

TEST_F(WeeklyReportTest, SelectorReadErrorPropagates) {
    // Without Annual the terms cannot be read. The error reaches the caller, and no transaction
    // stays open.
    School.Execute("drop table Annual");
    EXPECT_THROW(LoadReportSelectors(Context(), Request({kExercise}, "2024-01-01", "2024-01-05")), ESQLite3);
    EXPECT_FALSE(School.Main().Connection().InTransaction());
}

}  // namespace
}  // namespace orvanta
