// The checks of the mark editor against a real school database: the choices, the class in its
// grade, one mark per category, class, period and day, the score against the category's scheme, and
// the silent date of a row posted without one.
#include "school/mark_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// These GradeID values are used both for the classes added below and for the marks' GradeID
// column.
constexpr int kGrade7 = 10;   // 初一
constexpr int kGrade10 = 13;  // 高一

class MarkChecks : public ::testing::Test {
protected:
    // Two categories are added: EvenCategory with the scheme 0..10 by 2 and OddCategory with 1..9
    // by 2. The checks read categories from School.State().Lists, so ReloadLists must follow the
    // inserts, and a category stored later is not found. Stored is a mark of EvenCategory for
    // Class7, period 0, on 2024-03-05 at 09:30.
    MarkChecks() {
        Class7 = School.AddClass(kGrade7, 1, "初一(1)班");
        Class10 = School.AddClass(kGrade10, 1, "高一(1)班");
        EvenCategory =
            School.AddCategory("两分制", School.AddScheme("0-10步长2", 0, 0, 10, 2), 8, false, false, true);
        OddCategory =
            School.AddCategory("奇数段", School.AddScheme("1-9步长2", 0, 1, 9, 2), 9, false, true, true);
        School.ReloadLists();
        Stored =
            AddMark(EvenCategory, kGrade7, Class7, 0, 4, TQueryValue::DateTime(TDate(2024, 3, 5), 9, 30, 0));
    }

    // A mark as the editor stores it: the day as the Julian number of its cell.
    int AddMark(int category, int grade, int classId, int period, double score, const TQueryValue& day) {
        // CreateDate and MarkDateTime get the same Julian number, time of day included. The
        // duplicate check therefore has to compare days, not the stored numbers.
        School.Main().Connection().Execute(
            "insert into Mark(CategoryID,GradeID,ClassID,Period,Score,MarkerID,CreateDate,MarkDateTime) "
            "values(?,?,?,?,?,0,?,?)",
            {SqlInt(category), SqlInt(grade), SqlInt(classId), SqlInt(period), TSqlParam(score),
             TSqlParam(day.AsJulian()), TSqlParam(day.AsJulian())});
        // The new row's MarkID is read back as max(MarkID), which holds while this test is the
        // only writer.
        return static_cast<int>(School.QueryInt("select max(MarkID) from Mark"));
    }

    // A new whole-day mark of the even category for the class of 初一 on 2024-03-06 that passes; cases change
    // it.
    TEditedRow Mark(std::initializer_list<std::pair<const char*, TQueryValue>> changes) const {
        // MarkID -1 matches no stored mark. The day, 2024-03-06, differs from Stored's 2024-03-05,
        // so the base row clashes with nothing.
        TEditedRow row = test::Row({{"MarkID", Int(-1)},
                                    {"CategoryID", Int(EvenCategory)},
                                    {"GradeID", Int(kGrade7)},
                                    {"ClassID", Int(Class7)},
                                    {"Period", Int(0)},
                                    {"Score", TQueryValue::Real(4)},
                                    {"ScoreDetail", kNull},
                                    {"Note", kNull},
                                    {"MarkerID", Int(0)},
                                    {"CreateDate", Day(2024, 3, 6)},
                                    {"MarkDateTime", TQueryValue::DateTime(TDate(2024, 3, 6), 10, 0, 0)}});
        for (const auto& [field, value] : changes) row.Set(field, value);
        return row;
    }

    // "Now" is fixed at 2024-03-07 08:00, so a row posted without a date gets a known value.
    TRowVerdict Check(TEditedRow row) {
        return CheckMarkPost(School.Main(), School.State().Lists, row,
                             TQueryValue::DateTime(TDate(2024, 3, 7), 8, 0, 0));
    }

    test::TSchoolFixture School;
    int Class7 = 0, Class10 = 0, EvenCategory = 0, OddCategory = 0, Stored = 0;
};

// Duplicates: a mark with the same category, class, period and day as another mark fails, whatever
// its time of day and even when the day is given as text. The grade is not part of that match: the
// row for kGrade10 clashes with a mark stored for Class10 under kGrade7. A row whose MarkID is the
// stored mark's own does not clash with itself.
TEST_F(MarkChecks, Post) {
    // A category stored after the lists were loaded, with a scheme that would allow the score.
    const int unlisted = School.AddCategory("新项目", 1, 10, false, false, true);
    // The class moved up from 初一 after this mark was made.
    AddMark(EvenCategory, kGrade7, Class10, 0, 6, TQueryValue::DateTime(TDate(2024, 3, 5), 10, 0, 0));
    const TQueryValue sameDay = Day(2024, 3, 5);
    struct TCase {
        const char* What;
        TEditedRow Row;
        const char* Message;
    } cases[] = {
        {"a new whole-day mark", Mark({}), nullptr},
        {"no category", Mark({{"CategoryID", kNull}}), "请选择评分项目。"},
        {"category 0", Mark({{"CategoryID", Int(0)}}), "请选择评分项目。"},
        {"no grade", Mark({{"GradeID", Txt(" ")}}), "请选择年级。"},
        {"no class", Mark({{"ClassID", kNull}}), "请选择班级。"},
        {"a class of another grade", Mark({{"ClassID", Int(Class10)}}), "该年级不包含所选班级。"},
        {"a class that does not exist", Mark({{"ClassID", Int(999)}}), "该年级不包含所选班级。"},
        {"a second mark of the day", Mark({{"CreateDate", sameDay}}), "评分数据已经存在。"},
        {"a second mark at another time of the day",
         Mark({{"CreateDate", TQueryValue::DateTime(TDate(2024, 3, 5), 23, 59, 59)}}), "评分数据已经存在。"},
        {"a second mark with the day as text", Mark({{"CreateDate", Txt("2024-3-5")}}), "评分数据已经存在。"},
        {"a mark stored under the class's former grade counts",
         Mark({{"CreateDate", sameDay}, {"GradeID", Int(kGrade10)}, {"ClassID", Int(Class10)}}),
         "评分数据已经存在。"},
        {"another period of the day", Mark({{"CreateDate", sameDay}, {"Period", Int(1)}}), nullptr},
        {"another category of the day",
         Mark({{"CreateDate", sameDay}, {"CategoryID", Int(OddCategory)}, {"Score", Int(4)}}), nullptr},
        {"the stored mark itself", Mark({{"MarkID", Int(Stored)}, {"CreateDate", sameDay}}), nullptr},
        {"a date that is no day", Mark({{"CreateDate", Txt("昨天")}}), "评分日期有误。"},
        {"score 4 of 0..10 by 2", Mark({{"Score", Int(4)}}), nullptr},
        {"score 5 of 0..10 by 2", Mark({{"Score", Int(5)}}), "分数不符合评分标准。"},
        {"score 11 of 0..10 by 2", Mark({{"Score", Int(11)}}), "分数不符合评分标准。"},
        {"score -2 of 0..10 by 2", Mark({{"Score", Int(-2)}}), "分数不符合评分标准。"},
        {"score 4.5 counts as 4", Mark({{"Score", TQueryValue::Real(4.5)}}), nullptr},
        {"score 5.5 counts as 6", Mark({{"Score", TQueryValue::Real(5.5)}}), nullptr},
        {"score 6.5 counts as 6", Mark({{"Score", Txt("6.5")}}), nullptr},
        {"score 5.4 counts as 5", Mark({{"Score", TQueryValue::Real(5.4)}}), "分数不符合评分标准。"},
        {"score 3 of 1..9 by 2: no multiple of 2",
         Mark({{"CategoryID", Int(OddCategory)}, {"Score", Int(3)}}), "分数不符合评分标准。"},
        {"score 4 of 1..9 by 2", Mark({{"CategoryID", Int(OddCategory)}, {"Score", Int(4)}}), nullptr},
        {"a category missing from the lists", Mark({{"CategoryID", Int(unlisted)}}), "分数不符合评分标准。"},
        {"a score that is no number", Mark({{"Score", TQueryValue::Real(std::nan(""))}}),
         "分数不符合评分标准。"},
    };
    // Each verdict is compared as text, with the case name printed on failure.
    for (const auto& c : cases) EXPECT_EQ(Shown(Check(c.Row)), Expected(c.Message)) << c.What;
}

// CheckMarkPost writes into the row it is given. A CreateDate that is NULL or blank becomes now,
// and a row without the field gains it even when the category check then rejects the row. The
// later lookup with "createdate" in lower case must find that field. A given date is kept.
TEST_F(MarkChecks, AnEmptyDateBecomesNow) {
    const TQueryValue now = TQueryValue::DateTime(TDate(2024, 3, 7), 8, 0, 0);
    for (const auto& [what, row] : {std::pair{"NULL", Mark({{"CreateDate", kNull}})},
                                    std::pair{"blanks", Mark({{"CreateDate", Txt("  ")}})}}) {
        // The loop's row is const, so a copy is posted and then inspected.
        TEditedRow posted = row;
        EXPECT_EQ(Shown(CheckMarkPost(School.Main(), School.State().Lists, posted, now)), "passes") << what;
        EXPECT_EQ(posted.Value("CreateDate"), now) << what;
    }
    // A row without the field gains it, also when another check then rejects the row.
    TEditedRow bare = test::Row({{"MarkID", Int(-1)}});
    EXPECT_EQ(Shown(CheckMarkPost(School.Main(), School.State().Lists, bare, now)), "请选择评分项目。");
    EXPECT_EQ(bare.Value("createdate"), now);
    // A given date stays; now is the day that is checked for another mark.
    TEditedRow dated = Mark({});
    EXPECT_EQ(Shown(CheckMarkPost(School.Main(), School.State().Lists, dated, now)), "passes");
    EXPECT_EQ(dated.Value("CreateDate"), Day(2024, 3, 6));
    TEditedRow onStoredDay = Mark({{"CreateDate", kNull}});
    // With now on 2024-03-05 at 17:00, the filled-in day is the day of Stored, so the row is
    // reported as a duplicate.
    EXPECT_EQ(Shown(CheckMarkPost(School.Main(), School.State().Lists, onStoredDay,
                                  TQueryValue::DateTime(TDate(2024, 3, 5), 17, 0, 0))),
              "评分数据已经存在。");
}

// When the Mark table is gone, the failed duplicate query lets a row pass even on the day of a
// stored mark. When the Class table is gone, the failed class query rejects the row with the class
// message.
TEST_F(MarkChecks, AFailedClassQueryRejectsAFailedDuplicateQueryPasses) {
    School.Execute("alter table Mark rename to MarkGone");
    EXPECT_EQ(Shown(Check(Mark({{"CreateDate", Day(2024, 3, 5)}}))), "passes");
    School.Execute("alter table Class rename to ClassGone");
    EXPECT_EQ(Shown(Check(Mark({}))), "该年级不包含所选班级。");
}

// MarkScoreForCheck rounds half to even, so -2.5 gives -2 and -3.5 gives -4. 0.49999999999999994
// must give 0 and -0.4 must give 0. It returns nothing for NaN, for infinity and for values beyond
// the range of long long: 9.2e18 fits, while 9.3e18 and -9.3e18 do not.
TEST(MarkScore, HalvesGoToTheEvenNeighbour) {
    struct TCase {
        double Score;
        std::optional<long long> Judged;
    } cases[] = {
        {4, 4},
        {4.5, 4},
        {5.5, 6},
        {-2.5, -2},
        {-3.5, -4},
        {0.49999999999999994, 0},
        {2.6, 3},
        {-0.4, 0},
        {9.2e18, 9200000000000000000LL},
        {9.3e18, std::nullopt},
        {-9.3e18, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkScoreForCheck(c.Score), c.Judged) << c.Score;
}

}  // namespace
}  // namespace orvanta
