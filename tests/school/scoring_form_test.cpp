// The scoring form and the app's scoring screen as data, against a real school database.
#include "school/scoring_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "school/app_scoring.h"
#include "school/mark_submission.h"
#include "local_time_zone.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

constexpr int kPrimary1 = 4;  // 一年级, school system 2, hidden in the seed
constexpr int kGrade7 = 10;   // 初一, school system 3
constexpr int kGrade8 = 11;
constexpr int kGrade9 = 12;
constexpr int kExercise = 1;    // 课间操, scored per day
constexpr int kDiscipline = 7;  // 课堂纪律, scored per period

class ScoringFormTest : public ::testing::Test {
protected:
    TSchoolContext Context() { return {School.Main(), School.State().Lists, School.State().Layout}; }
    // The day text is parsed and dereferenced without a check, so callers must pass valid ISO
    // dates. The period defaults to 0.
    TScoringForm Form(int category, const char* day, int period = 0) {
        TSchoolContext school = Context();
        return ReadScoringForm(school, {}, category, *TDate::Parse(day), period);
    }
    // Reads the app's scoring screen with empty rights for one category, grade, period and day.
    TAppScoring Screen(int category, int grade, int period, const char* day) {
        TSchoolContext school = Context();
        return ReadAppScoring(school, {}, category, grade, period, *TDate::Parse(day));
    }
    // A mark whose CreateDate lies offsetSeconds after the start of the local day that date(CreateDate)
    // gives for marks of the posted day.
    void AddMarkAt(int classId, int score, const std::string& day, double offsetSeconds) {
        // CreateDate is counted in fractional days from julianday(date(day,"localtime")), the
        // value the old comparison date(CreateDate)=date(D,"localtime") compares against. Offset 0
        // therefore lands exactly on that date's start, negative offsets fall before it, and 86400
        // or more falls on the next date. Every other column is fixed: category kExercise, grade
        // kGrade7, period 0, marker 0.
        School.Execute(
            "insert into Mark(CategoryID,GradeID,ClassID,Period,Score,MarkerID,CreateDate,MarkDateTime) "
            "values(" +
            std::to_string(kExercise) + "," + std::to_string(kGrade7) + "," + std::to_string(classId) +
            ",0," + std::to_string(score) + ",0,julianday(date(\"" + day + "\",\"localtime\"))+(" +
            std::to_string(offsetSeconds) + ")/86400.0,0)");
    }

    test::TSchoolFixture School;
};

// Marks around the two local midnights of a day belong to it exactly when the old test
// date(CreateDate)=date(D,"localtime") says so, in every time zone: on the form, on the app's screen
// and for a submission, which clears just those marks.
TEST_F(ScoringFormTest, DayMarksFollowTheLocalDay) {
    // Seconds after the day's first local midnight; the engine rounds to milliseconds.
    const double offsets[] = {-1, -0.0004, 0, 1, 43200, 86399, 86399.9996, 86400, 86401};
    // Each offset gets its own class, numbered n+1 and scored n+1, so a class's score text shows
    // which offset's mark a reader picked up.
    std::vector<int> classes;
    for (std::size_t n = 0; n < std::size(offsets); ++n)
        classes.push_back(School.AddClass(kGrade7, static_cast<int>(n) + 1, "班" + std::to_string(n)));
    School.ReloadLists();

    // POSIX TZ strings: UTC, eight hours east, US Eastern with its daylight rules, and the
    // extremes of fourteen hours east and eleven hours west. 2024-03-10 is the Sunday Eastern time
    // springs forward, and 2024-01-01 crosses the year.
    for (const char* zone : {"UTC0", "CST-8", "EST5EDT,M3.2.0,M11.1.0", "<+14>-14", "<-11>11"}) {
        const test::TLocalTimeZone timeZone(zone);
        for (const char* day : {"2024-03-05", "2024-03-10", "2024-01-01"}) {
            SCOPED_TRACE(std::string(zone) + " " + day);
            // The marks are cleared for each zone and day, so each class holds exactly one mark
            // and a count of 1 means it belongs to the day.
            School.Execute("delete from Mark");
            for (std::size_t n = 0; n < classes.size(); ++n)
                AddMarkAt(classes[n], static_cast<int>(n) + 1, day, offsets[n]);
            // The expected membership comes from the engine itself, using the old comparison in
            // the zone now set.
            std::vector<bool> ofTheDay;
            for (int id : classes)
                ofTheDay.push_back(
                    School.QueryInt("select count(*) from Mark where ClassID=" + std::to_string(id) +
                                    " and date(CreateDate)=date(\"" + day + "\",\"localtime\")") == 1);
            // Only the clear-cut offsets are asserted. The sub-millisecond cases are left to the
            // engine's rounding and only compared.
            ASSERT_EQ(ofTheDay.front(), false) << "a second before midnight is the day before";
            ASSERT_EQ(ofTheDay[2], true) << "midnight opens the day";
            ASSERT_EQ(ofTheDay.back(), false) << "a second after the next midnight is the day after";

            const TScoringForm form = Form(kExercise, day);
            ASSERT_EQ(form.Grades.size(), 1u);
            const TAppScoring screen = Screen(kExercise, kGrade7, 0, day);
            ASSERT_EQ(screen.Classes.size(), classes.size());
            for (std::size_t n = 0; n < classes.size(); ++n) {
                // A class whose mark lies outside the day shows an empty score. Form and screen
                // are compared index by index, so both must list the classes by number, in the
                // order added here.
                const std::string expected = ofTheDay[n] ? std::to_string(n + 1) : "";
                EXPECT_EQ(form.Grades[0].Classes.at(n).Score, expected) << "offset " << offsets[n];
                EXPECT_EQ(screen.Classes[n].Score, expected) << "offset " << offsets[n];
            }

            // Posting an empty score for every class, with no period, must delete only the marks
            // of the day. The expected counts are 0 for those classes and 1 for the rest.
            TMarkSubmission clear;
            clear.CategoryID = kExercise;
            clear.Day = *TDate::Parse(day);
            for (int id : classes) clear.Scores.push_back({id, "", std::nullopt});
            TSchoolContext school = Context();
            ASSERT_EQ(SaveMarks(school, clear, {}), TSubmitResult::Saved);
            for (std::size_t n = 0; n < classes.size(); ++n)
                EXPECT_EQ(
                    School.QueryInt("select count(*) from Mark where ClassID=" + std::to_string(classes[n])),
                    ofTheDay[n] ? 0 : 1)
                    << "offset " << offsets[n];
        }
    }
}

TEST_F(ScoringFormTest, FormListsTheActiveClassesOfTheVisibleGrades) {
    // 一年级 is made visible but gets no class, and 初二 is hidden even though it gets a class. Both
    // must be left off the form.
    School.Execute("update Grade set Visibled=1 where GradeID=" + std::to_string(kPrimary1));
    School.Execute("update Grade set Visibled=0 where GradeID=" + std::to_string(kGrade8));
    // Classes are added out of number order. The form orders them by number, then by age, so the
    // twin added after first follows it, and second comes last despite being added first.
    const int second = School.AddClass(kGrade7, 2, "二班");
    const int first = School.AddClass(kGrade7, 1, "一班");
    const int twin = School.AddClass(kGrade7, 1, "一班");  // same number and name: the older class first
    // The inactive class, number 3, does not appear among 初一's three classes.
    School.AddClass(kGrade7, 3, "停用", false);
    School.AddClass(kGrade8, 1, "隐藏年级");
    const int senior = School.AddClass(kGrade9, 1, "一班");
    School.AddMark(kDiscipline, kGrade7, first, 1, 3, "2024-03-05");
    School.AddMark(kDiscipline, kGrade7, first, 2, 4, "2024-03-05");
    // A period 2 mark with a detail string, followed by a period 0 mark of the same class.
    School.AddMark(kExercise, kGrade7, second, 2, 5, "2024-03-05", "2`3");
    School.AddMark(kExercise, kGrade7, second, 0, 1, "2024-03-05");  // a later mark of the class
    School.ReloadLists();

    // Category 0 falls back to the first category. Because that category is scored per day, the
    // requested period 2 is reset to 0.
    const TScoringForm perDay = Form(0, "2024-03-05", 2);
    EXPECT_EQ(perDay.CategoryID, kExercise) << "the first choice";
    EXPECT_EQ(perDay.CategoryName, "课间操");
    EXPECT_FALSE(perDay.PerPeriod);
    EXPECT_EQ(perDay.Period, 0);
    EXPECT_EQ(perDay.ControlType, 2);
    EXPECT_EQ(perDay.Scale.Max, 5);
    EXPECT_EQ(perDay.FirstSchoolSystemID, 1) << "the first grade of the list, hidden as it is";
    ASSERT_EQ(perDay.Grades.size(), 2u) << "一年级 has no class, 初二 is hidden";
    EXPECT_EQ(perDay.Grades[0].GradeID, kGrade7);
    EXPECT_EQ(perDay.Grades[0].SchoolSystemID, 3);
    ASSERT_EQ(perDay.Grades[0].Classes.size(), 3u);
    EXPECT_EQ(perDay.Grades[0].Classes[0].ClassID, first);
    EXPECT_EQ(perDay.Grades[0].Classes[1].ClassID, twin);
    EXPECT_EQ(perDay.Grades[0].Classes[2].ClassID, second);
    EXPECT_EQ(perDay.Grades[0].Classes[2].Caption, "初一(2)班");
    // The per-day form does not filter on period, so it shows the earlier period 2 mark, 5,
    // together with its detail.
    EXPECT_EQ(perDay.Grades[0].Classes[2].Score, "5") << "per day: the first mark of any period";
    EXPECT_EQ(perDay.Grades[0].Classes[2].Detail, "2`3");
    EXPECT_EQ(perDay.Grades[0].Classes[0].Score, "");
    EXPECT_EQ(perDay.Grades[1].Classes.at(0).ClassID, senior);

    // A per-period category asked for period 0 moves to period 1, so it shows 3. Period 2 shows 4,
    // and the next day has no mark.
    const TScoringForm perPeriod = Form(kDiscipline, "2024-03-05", 0);
    EXPECT_TRUE(perPeriod.PerPeriod);
    EXPECT_EQ(perPeriod.Period, 1);
    EXPECT_EQ(perPeriod.Grades[0].Classes[0].Score, "3");
    EXPECT_EQ(Form(kDiscipline, "2024-03-05", 2).Grades[0].Classes[0].Score, "4");
    EXPECT_EQ(Form(kDiscipline, "2024-03-06", 2).Grades[0].Classes[0].Score, "");

    // An unknown category yields no name and no grades, but the category choices are still listed.
    const TScoringForm none = Form(-1, "2024-03-05");
    EXPECT_EQ(none.CategoryName, "");
    EXPECT_TRUE(none.Grades.empty());
    EXPECT_EQ(none.Categories.size(), 7u);
}

TEST_F(ScoringFormTest, DetailedCategoryCarriesItsRulesWithTheirScales) {
    // The fourth argument true makes the form detailed, and the last false hides the category, so
    // it sorts after the visible ones.
    const int category = School.AddCategory("卫生检查", 1, 0, true, false, false);
    // Scheme 2 exists and carries the five tags checked below. Scheme 99 does not exist, so its
    // rule keeps its note but has no scheme.
    School.AddStandard(category, 2, "地面", 1);
    School.AddStandard(category, 99, "无方案", 2);
    School.ReloadLists();
    const TScoringForm form = Form(category, "2024-03-05");
    EXPECT_TRUE(form.Detailed);
    EXPECT_EQ(form.Categories.back().CategoryID, category) << "hidden categories come last";
    EXPECT_FALSE(form.Categories.back().Visibled);
    ASSERT_EQ(form.Rules.size(), 2u);
    EXPECT_TRUE(form.Rules[0].HasScheme);
    EXPECT_EQ(form.Rules[0].ControlType, 1);
    EXPECT_EQ(form.Rules[0].Scale.Tags, (std::vector<std::string>{"不及格", "及格", "中等", "良好", "优秀"}));
    EXPECT_EQ(form.Rules[1].Note, "无方案");
    EXPECT_FALSE(form.Rules[1].HasScheme);
}

TEST_F(ScoringFormTest, AppScreenShowsTheFirstMarkOfEveryClassOfTheGrade) {
    // promoted now belongs to 初二 but also holds an earlier mark recorded under 初一. The screen
    // takes the class's first mark of the day whatever grade was recorded, so it shows 4 and not
    // 5.
    const int promoted = School.AddClass(kGrade8, 1, "一班");
    const int other = School.AddClass(kGrade8, 2, "二班");
    School.AddClass(kGrade7, 1, "新一班");
    School.AddMark(kExercise, kGrade7, promoted, 0, 4, "2024-03-05");  // given while it was in 初一
    School.AddMark(kExercise, kGrade8, promoted, 0, 5, "2024-03-05");
    // A period 1 mark does not count for a per-day category, so other shows an empty score.
    School.AddMark(kExercise, kGrade8, other, 1, 2, "2024-03-05");  // another period
    School.ReloadLists();

    const TAppScoring screen = Screen(kExercise, kGrade8, 3, "2024-03-05");
    EXPECT_EQ(screen.Period, 0) << "a per-day category is scored in period 0";
    EXPECT_EQ(screen.ScoreSchemeID, 3);
    ASSERT_EQ(screen.Classes.size(), 2u);
    EXPECT_EQ(screen.Classes[0].Class.ClassID, promoted);
    EXPECT_EQ(screen.Classes[0].Score, "4");
    EXPECT_EQ(screen.Classes[1].Score, "");

    // Zeros fall back to a default category and grade, here 课间操 and 初一.
    const TAppScoring chosen = Screen(0, 0, 0, "2024-03-05");
    EXPECT_EQ(chosen.CategoryID, kExercise);
    EXPECT_EQ(chosen.GradeID, kGrade7);
    EXPECT_EQ(Screen(kDiscipline, kGrade8, 0, "2024-03-05").Period, 1);
    // A category the lists don't hold cannot say whether it is per day, so the requested period 3
    // passes through unchanged.
    EXPECT_EQ(Screen(500, kGrade8, 3, "2024-03-05").Period, 3) << "an unknown category keeps the period";
}

// Errors of the database reach the caller (the site answers them); no read stays open.
TEST_F(ScoringFormTest, StorageErrorsPropagate) {
    School.AddClass(kGrade7, 1, "一班");
    School.ReloadLists();
    struct TCase {
        const char* Name;
        const char* Table;
        bool Form;
    } cases[] = {
        {"form without categories", "Category", true},
        {"form without classes", "Class", true},
        {"form without marks", "Mark", true},
        {"app screen without marks", "Mark", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Renaming a table away makes the first statement that touches it fail. The name is
        // restored after each case so the next one starts from the full schema.
        School.Execute("alter table " + std::string(c.Table) + " rename to Gone");
        if (c.Form)
            EXPECT_THROW(Form(kExercise, "2024-03-05"), ESQLite3);
        else
            EXPECT_THROW(Screen(kExercise, kGrade7, 0, "2024-03-05"), ESQLite3);
        // Even after the throw, the connection must not be left inside a transaction.
        EXPECT_FALSE(School.Main().Connection().InTransaction());
        School.Execute("alter table Gone rename to " + std::string(c.Table));
    }
}

}  // namespace
}  // namespace orvanta
