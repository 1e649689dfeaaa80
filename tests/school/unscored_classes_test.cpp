// The duty round of a day against a real school file: which (category, period) items are due for whom,
// the classes without a mark grouped by grade, and the current mark of each scored class with its
// marker and entry time, for whole-day and per-period categories, inactive classes, hidden grades and
// categories, two marks of one class, other days, days that are no school days and limited readers.
#include "school/unscored_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "school/mark_days.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

// Seed grade ids. The expected lines name them 初一 and 初二, and only these two grades get visible
// classes below.
constexpr int kGrade7 = 10, kGrade8 = 11;
constexpr int kNursery = 1;  // 小班, a hidden grade
// Seed category ids. The expectations show 1 and 2 due once a day as period 0, and 7 due in each
// period from 1 to 3.
constexpr int kExercise = 1, kEyes = 2, kDiscipline = 7;
// User types as AddUser takes them. The administrator reader sees every category and class in the
// cases below.
constexpr int kTeacher = 0, kAdministrator = 2;
// A marker id with no user row behind it. Its mark shows an empty marker name, which is why
// everyMark[2] has two blanks before the time.
constexpr int kGoneUser = 999;

// Parses a date written in the test. Every text given is a valid day, so the optional is
// dereferenced at once.
TDate Day(const char* text) { return *TDate::Parse(text); }

// An item as one line: "name/period count grade:class,class grade:class".
std::vector<std::string> ItemLines(const TUnscoredDay& day) {
    std::vector<std::string> lines;
    for (const TDueItem& item : day.Items) {
        // A hidden category gets a star, as in 晨检*. An item with nothing due still yields a line
        // with count 0 and no grades, such as 课堂纪律/2 0.
        std::string line = item.Name + (item.Visible ? "" : "*") + "/" + std::to_string(item.Period) + " " +
                           std::to_string(item.Count);
        // Grades follow the count, separated by blanks, each with its classes joined by commas.
        for (const TUnscoredGrade& grade : item.Grades) {
            line += " " + grade.Name + ":";
            for (std::size_t i = 0; i < grade.Classes.size(); ++i)
                line += (i > 0 ? "," : "") + grade.Classes[i].Name;
        }
        lines.push_back(line);
    }
    return lines;
}

// A current mark as one line: "category/period class score marker time".
std::vector<std::string> MarkLines(const TUnscoredDay& day) {
    std::vector<std::string> lines;
    // Score is already text, so 9.5 and 8 appear as stored. An empty MarkerName leaves two blanks
    // before the time.
    for (const TCurrentMark& mark : day.Marks)
        lines.push_back(std::to_string(mark.CategoryID) + "/" + std::to_string(mark.Period) + " " + mark.ClassName +
                        " " + mark.Score + " " + mark.MarkerName + " " + mark.MarkDateTime);
    return lines;
}

// Builds one Tuesday of term 2 with marks that each try one rule of what counts as scored. Every
// test of the suite reads that day or a day around it.
class UnscoredClassesTest : public ::testing::Test {
protected:
    UnscoredClassesTest() {
        // Per-period categories are due in periods 1 to 3, and ReadUnscoredClasses reports this
        // value back as MaxPeriodPerDay in every case.
        School.State().Layout.MaxPeriodPerDay = 3;
        // Term 2 holds 2024-03-05, 2024-03-07 and 2024-03-09. 2024-02-06 falls between the terms,
        // so it is no school day.
        School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-19", "2024-07-10");
        // The names passed here are not the ones shown: the expected lines read 初一(1)班 and so on,
        // from grade and number.
        A = School.AddClass(kGrade7, 1, "一班");
        B = School.AddClass(kGrade7, 2, "二班");
        C = School.AddClass(kGrade7, 3, "三班");
        // Inactive, so never due, and its mark below shows nowhere.
        D = School.AddClass(kGrade7, 4, "四班", /*active=*/false);
        E = School.AddClass(kGrade8, 1, "一班");
        // In the hidden nursery grade, so never due and its mark never listed.
        H = School.AddClass(kNursery, 1, "小一班");
        // 课间操 is grouped under 常规, which is never scored itself; 晨检 is hidden.
        Group = School.AddCategory("常规", 3, 8, false, false, true);
        // Puts category 1 under the group. 课间操 stays due, while 常规 itself never appears as an item
        // or a choice.
        School.Execute("update Category set ParentID=" + std::to_string(Group) + " where CategoryID=1");
        Hidden = School.AddCategory("晨检", 3, 9, false, false, /*visible=*/false);

        Admin = School.AddUser("admin", "管理员", kAdministrator);
        Wang = School.AddUser("wang", "王老师", kTeacher);
        // A teacher with no display name whose ClassList holds A and E, joined by a backquote.
        // Marks by this user show the user name li as marker.
        Limited = School.AddUser("li", "", kTeacher, "pw", std::to_string(A) + "`" + std::to_string(E));
        // Limits the same teacher to categories 1 and 7, so kEyes and the hidden 晨检 are out of
        // reach.
        School.Execute("update User set ItemList='1`7' where UserID=" + std::to_string(Limited));

        const std::string day = "2024-03-05";  // a Tuesday of term 2
        // A is scored for 课间操, which leaves C as the only class of grade 7 due in that item.
        MarkAt(School.AddMark(kExercise, kGrade7, A, 0, 9.5, day, std::nullopt, Wang), "2024-03-05 08:12:05");
        MarkAt(School.AddMark(kExercise, kGrade7, B, 0, 7, day, std::nullopt, Admin), "2024-03-05 08:20:00");
        // B is marked twice. The later entry, 8 by Wang at 09:01:30, is the current mark in
        // everyMark[1].
        MarkAt(School.AddMark(kExercise, kGrade7, B, 0, 8, day, std::nullopt, Wang), "2024-03-05 09:01:30");
        // Period 1 does not count for a whole-day category, so C stays due in 课间操/0.
        School.AddMark(kExercise, kGrade7, C, 1, 6, day, std::nullopt, Wang);  // a period on a per-day category
        School.AddMark(kExercise, kGrade7, D, 0, 6, day, std::nullopt, Wang);  // an inactive class
        School.AddMark(kExercise, kNursery, H, 0, 6, day, std::nullopt, Wang);  // a class of a hidden grade
        // Only the 2024-03-04 case sees this mark. There C is scored, and A, B and E are due.
        School.AddMark(kExercise, kGrade7, C, 0, 8, "2024-03-04", std::nullopt, Wang);  // the day before
        // Two marks of one class: the one with the later entry day-time wins over the higher MarkID.
        const int later = School.AddMark(kEyes, kGrade7, C, 0, 6, day, std::nullopt, Admin);
        // A 0.4-day shift of CreateDate. everyMark[3] expects score 6 with MarkDateTime 10:00:00,
        // so the time shown comes from MarkDateTime, not from CreateDate.
        School.Execute("update Mark set CreateDate=CreateDate+0.4 where MarkID=" + std::to_string(later));
        MarkAt(later, "2024-03-05 10:00:00");
        MarkAt(School.AddMark(kEyes, kGrade7, C, 0, 5, day, std::nullopt, Wang), "2024-03-05 10:05:00");
        MarkAt(School.AddMark(kEyes, kGrade7, A, 0, 4, day, std::nullopt, kGoneUser), "2024-03-05 10:10:00");
        // Period 2 is scored for A and for E. That leaves B and C due in 课堂纪律/2 and leaves the
        // limited teacher nothing due there.
        MarkAt(School.AddMark(kDiscipline, kGrade7, A, 2, 3, day, std::nullopt, Limited), "2024-03-05 09:50:59");
        MarkAt(School.AddMark(kDiscipline, kGrade8, E, 2, 4, day, std::nullopt, Wang), "2024-03-05 09:55:00");
        // Period 0 does not count for a per-period category, so B stays due in periods 1 to 3.
        School.AddMark(kDiscipline, kGrade7, B, 0, 5, day, std::nullopt, Wang);  // period 0 of a per-period one
        // Reloads the fixture's lists after the inserts and direct updates above, before any test
        // reads them.
        School.ReloadLists();
    }

    // Stores the moment as a Julian day through the engine's julianday, the form MarkLines reads
    // back as text.
    void MarkAt(int markId, const std::string& moment) {
        School.Execute("update Mark set MarkDateTime=julianday('" + moment + "') where MarkID=" +
                       std::to_string(markId));
    }

    // Rights are read afresh on each call, so a change a test makes to ClassList or ItemList takes
    // effect at once.
    TUserRights Rights(int userId) {
        TSchoolContext school = School.State().School();
        return ReadRights(school, userId);
    }

    test::TSchoolFixture School;
    // Ids the fixture returned for the rows added in the constructor.
    int A = 0, B = 0, C = 0, D = 0, E = 0, H = 0, Group = 0, Hidden = 0;
    int Admin = 0, Wang = 0, Limited = 0;
};

TEST_F(UnscoredClassesTest, TheDueItemsTheirClassesAndTheCurrentMarks) {
    // A worked count for 课間操/0: of the active visible classes A, B, C and E, A and B are scored on
    // period 0, so C and E remain, giving count 2. The ten counts add up to 34, the
    // administrator's Total, with the hidden 晨检 included.
    const std::vector<std::string> everyItem = {
        "课间操/0 2 初一:初一(3)班 初二:初二(1)班",
        "眼保健操/0 2 初一:初一(2)班 初二:初二(1)班",
        "卫生/0 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班",
        "集会纪律/0 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班",
        "班会/0 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班",
        "晚自习/0 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班",
        "课堂纪律/1 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班",
        "课堂纪律/2 2 初一:初一(2)班,初一(3)班",
        "课堂纪律/3 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班",
        "晨检*/0 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班"};
    // One current mark per class, category and period, ordered by category and then by class.
    const std::vector<std::string> everyMark = {
        "1/0 初一(1)班 9.5 王老师 2024-03-05 08:12:05", "1/0 初一(2)班 8 王老师 2024-03-05 09:01:30",
        "2/0 初一(1)班 4  2024-03-05 10:10:00",        "2/0 初一(3)班 6 管理员 2024-03-05 10:00:00",
        "7/2 初一(1)班 3 li 2024-03-05 09:50:59",       "7/2 初二(1)班 4 王老师 2024-03-05 09:55:00"};
    const std::vector<std::string> lessonPeriods = {everyItem[6], everyItem[7], everyItem[8]};

    struct TCase {
        const char* Name;
        int Reader;  // a user id, 0 for a guest
        // Day, category, period and grade. A 0 in any of the last three asks for all of them.
        TUnscoredFilter Filter;
        int DaysPerWeek;
        bool SchoolDay;
        int Total;
        std::vector<std::string> Items, Marks;
    };
    const TDate tuesday = Day("2024-03-05");
    // The limited teacher's Total of 5 is 1 + 2 + 0 + 2. Thursday is the fourth day of the week,
    // so with three school days it is no school day, while with five it is a school day that has
    // no marks yet. A guest gets no school day even on the Tuesday.
    const TCase cases[] = {
        {"the whole day for an administrator", Admin, {tuesday, 0, 0, 0}, 5, true, 34, everyItem, everyMark},
        {"one whole-day category", Admin, {tuesday, kExercise, 0, 0}, 5, true, 2, {everyItem[0]},
         {everyMark[0], everyMark[1]}},
        {"a period asked of a whole-day category changes nothing", Admin, {tuesday, kExercise, 2, 0}, 5, true, 2,
         {everyItem[0]}, {everyMark[0], everyMark[1]}},
        {"one period of a per-period category", Admin, {tuesday, kDiscipline, 2, 0}, 5, true, 2, {everyItem[7]},
         {everyMark[4], everyMark[5]}},
        {"a period past MaxPeriodPerDay means every period", Admin, {tuesday, kDiscipline, 4, 0}, 5, true, 10,
         lessonPeriods, {everyMark[4], everyMark[5]}},
        {"one grade: an item scored throughout keeps its place with 0",
         Admin,
         {tuesday, kDiscipline, 0, kGrade8},
         5,
         true,
         2,
         {"课堂纪律/1 1 初二:初二(1)班", "课堂纪律/2 0", "课堂纪律/3 1 初二:初二(1)班"},
         {everyMark[5]}},
        {"a hidden grade has no classes to score", Admin, {tuesday, kExercise, 0, kNursery}, 5, true, 0,
         {"课间操/0 0"}, {}},
        {"a category that groups others is never due", Admin, {tuesday, Group, 0, 0}, 5, true, 0, {}, {}},
        {"the day before", Admin, {Day("2024-03-04"), kExercise, 0, 0}, 5, true, 3,
         {"课间操/0 3 初一:初一(1)班,初一(2)班 初二:初二(1)班"},
         {"1/0 初一(3)班 8 王老师 " + School.QueryText("select datetime(MarkDateTime) from Mark where "
                                                       "date(CreateDate)='2024-03-04'")}},
        {"a limited teacher: their categories and classes only",
         Limited,
         {tuesday, 0, 0, 0},
         5,
         true,
         5,
         {"课间操/0 1 初二:初二(1)班", "课堂纪律/1 2 初一:初一(1)班 初二:初二(1)班", "课堂纪律/2 0",
          "课堂纪律/3 2 初一:初一(1)班 初二:初二(1)班"},
         {everyMark[0], everyMark[4], everyMark[5]}},
        {"a limited teacher asking for another category", Limited, {tuesday, kEyes, 0, 0}, 5, true, 0, {}, {}},
        {"a Saturday with five school days", Admin, {Day("2024-03-09"), 0, 0, 0}, 5, false, 0, {}, {}},
        {"a Thursday with three school days", Admin, {Day("2024-03-07"), 0, 0, 0}, 3, false, 0, {}, {}},
        {"the same Thursday with five", Admin, {Day("2024-03-07"), kEyes, 0, 0}, 5, true, 4,
         {"眼保健操/0 4 初一:初一(1)班,初一(2)班,初一(3)班 初二:初二(1)班"}, {}},
        {"a weekday of the holidays", Admin, {Day("2024-02-06"), 0, 0, 0}, 5, false, 0, {}, {}},
        {"a guest", 0, {tuesday, 0, 0, 0}, 5, false, 0, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The layout is set before the context is taken, since the school day is judged from
        // MaxDayPerWeek.
        School.State().Layout.MaxDayPerWeek = c.DaysPerWeek;
        TSchoolContext school = School.State().School();
        const TUnscoredDay day = ReadUnscoredClasses(school, Rights(c.Reader), c.Filter);
        EXPECT_EQ(day.Day, c.Filter.Day);
        EXPECT_EQ(day.SchoolDay, c.SchoolDay);
        // Reported from the layout in every case, even when the day is no school day or the reader
        // is a guest.
        EXPECT_EQ(day.MaxPeriodPerDay, 3);
        EXPECT_EQ(day.Total, c.Total);
        EXPECT_EQ(ItemLines(day), c.Items);
        EXPECT_EQ(MarkLines(day), c.Marks);
    }
}

TEST_F(UnscoredClassesTest, TheSelectorsOfferWhatTheReaderMayScore) {
    struct TCase {
        const char* Name;
        int Reader;
        std::vector<std::string> Categories, Grades;
    };
    // The group 常规 is never offered, while the hidden 晨检 is, with a star. Only 初一 and 初二 are
    // offered as grades.
    const TCase cases[] = {
        {"an administrator",
         Admin,
         {"课间操", "眼保健操", "卫生", "集会纪律", "班会", "晚自习", "课堂纪律", "晨检*"},
         {"初一", "初二"}},
        {"a limited teacher", Limited, {"课间操", "课堂纪律"}, {"初一", "初二"}},
        {"a guest", 0, {}, {}},
    };
    // A day without school: the choices are the same.
    for (const TDate& date : {Day("2024-03-05"), Day("2024-03-09")}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " " + date.Iso());
            TSchoolContext school = School.State().School();
            // The filter's kEyes and grade 8 do not narrow the choices: the limited teacher still
            // gets categories 1 and 7 and both grades.
            const TUnscoredDay day = ReadUnscoredClasses(school, Rights(c.Reader), {date, kEyes, 0, kGrade8});
            std::vector<std::string> categories, grades;
            // The field is spelled Visibled. Hidden categories get a star, as in ItemLines.
            for (const TCategoryChoice& choice : day.Categories)
                categories.push_back(choice.Name + (choice.Visibled ? "" : "*"));
            for (const TGradeChoice& choice : day.Grades) grades.push_back(choice.Name);
            EXPECT_EQ(categories, c.Categories);
            EXPECT_EQ(grades, c.Grades);
        }
    }
    // A teacher whose classes are all of one grade is offered that grade only.
    School.Execute("update User set ClassList='" + std::to_string(E) + "' where UserID=" + std::to_string(Limited));
    TSchoolContext school = School.State().School();
    const TUnscoredDay day = ReadUnscoredClasses(school, Rights(Limited), {Day("2024-03-05"), 0, 0, 0});
    ASSERT_EQ(day.Grades.size(), 1u);
    EXPECT_EQ(day.Grades[0].GradeID, kGrade8);
}

TEST(MarkMomentTextTest, GivesWhatTheEnginesDatetimeGives) {
    test::TSchoolFixture school;
    for (const char* moment : {"2024-03-05 00:00:00", "2024-03-05 08:12:05", "2024-03-05 23:59:59",
                               "2024-02-29 12:00:00", "1999-12-31 23:59:59.999", "2024-03-05 13:14:15.4996"}) {
        SCOPED_TRACE(moment);
        // Takes the engine's own Julian day for each moment, so MarkMomentText is checked against
        // datetime on the same floating value. The moments include a leap day and fractional
        // seconds just under a whole second.
        auto row = school.Main().Connection().Query(std::string("select julianday('") + moment + "')");
        ASSERT_TRUE(row->Rewind());
        const double julian = row->ReadFloat(0);
        EXPECT_EQ(MarkMomentText(julian),
                  school.QueryText(std::string("select datetime(julianday('") + moment + "'))"));
    }
}

}  // namespace
}  // namespace orvanta
