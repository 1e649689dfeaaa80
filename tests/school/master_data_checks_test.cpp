// The checks of the console's editors for school systems, grades, classes, score schemes,
// categories and detail rules, against a real school database: one table of rows per editor, the
// rows an editor would post or delete and the message it would show.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "check_rows.h"
#include "school/category_checks.h"
#include "school/class_checks.h"
#include "school/grade_checks.h"
#include "school/school_system_checks.h"
#include "school/score_scheme_checks.h"
#include "school/score_standard_checks.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

using test::Expected;
using test::Int;
using test::kNull;
using test::Row;
using test::Shown;
using test::Txt;

// The seed rows of a new school file.
constexpr int kPrimary = 2;      // 小学, 6 years, grades 一年级 ... 六年级
constexpr int kJunior = 3;       // 初中, 3 years, grades 初一 ... 初三
constexpr int kUniversity = 5;   // 大学, 4 years, no grades
constexpr int kGrade7 = 10;      // 初一 (初中, 1)
constexpr int kGrade8 = 11;      // 初二 (初中, 2)
constexpr int kGrade10 = 13;     // 高一
constexpr int kStarScheme = 3;   // 星级 1..5, used by every seed category
constexpr int kPlainScheme = 1;  // 整数 0..100, used by nothing

// One row of a table-driven test: a label printed on a mismatch, the edited row handed to a check,
// and the message that check is expected to show.
struct TCase {
    const char* What;
    TEditedRow Row;
    const char* Message;  // nullptr: the row passes
};

// gtest builds a new fixture for each TEST_F, so every test starts from the seed rows. Db gives
// the checks the school database and Lists the domain lists loaded into the fixture's state. Rows
// added with School.Execute are in Db at once but not in Lists, as the GradePost cases rely on.
class MasterDataChecks : public ::testing::Test {
protected:
    TDBOrvanta& Db() { return School.Main(); }
    const TDomainLists& Lists() { return School.State().Lists; }

    test::TSchoolFixture School;
};

TEST_F(MasterDataChecks, SchoolSystemPost) {
    // The name is stored with blanks around it, so the later case "技校" only matches if the check
    // trims the stored side as well as the posted one.
    School.Execute("insert into SchoolSystem(Name,Years,ViewIndex) values(' 技校 ',3,6)");
    // In SQL the doubled apostrophe inside the literal is an escaped quote, so the stored name is
    // a"b'c.
    School.Execute("insert into SchoolSystem(Name,Years,ViewIndex) values('a\"b''c',2,7)");
    // A key below zero marks a row not yet stored. The duplicate cases show three things: names
    // are trimmed before they are compared, a stored row is not counted against itself, and field
    // names match whatever their case. A row with no key field is checked like a new one. The two
    // quote cases show the name reaches the query as a value: the stored a"b'c is found, while
    // text shaped like an SQL condition matches no row.
    const TCase cases[] = {
        {"a new school system", Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt("职高")}, {"Years", Int(3)}}),
         nullptr},
        {"no name", Row({{"SchoolSystemID", Int(-1)}, {"Years", Int(3)}}), "学制名称不能为空。"},
        {"a name of blanks", Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt(" \t ")}, {"Years", Int(3)}}),
         "学制名称不能为空。"},
        {"the default of 0 years",
         Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt("职高")}, {"Years", Int(0)}}), "学制年限必须大于0。"},
        {"years left empty", Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt("职高")}, {"Years", kNull}}),
         "学制年限必须大于0。"},
        {"another row's name, blanks around",
         Row({{"SchoolSystemID", Int(-2)}, {"Name", Txt(" 小学 ")}, {"Years", Int(6)}}),
         "学制名称已经存在。"},
        {"a stored name with blanks around",
         Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt("技校")}, {"Years", Int(3)}}), "学制名称已经存在。"},
        {"a row without its key", Row({{"Name", Txt("初中")}, {"Years", Int(3)}}), "学制名称已经存在。"},
        {"a stored row keeps its own name",
         Row({{"schoolsystemid", Int(kPrimary)}, {"NAME", Txt("小学")}, {"years", Int(5)}}), nullptr},
        {"a stored row takes another's name",
         Row({{"SchoolSystemID", Int(kJunior)}, {"Name", Txt("小学")}, {"Years", Int(3)}}),
         "学制名称已经存在。"},
        {"quotes are plain text",
         Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt("a\"b'c")}, {"Years", Int(2)}}),
         "学制名称已经存在。"},
        {"a quote that closes nothing",
         Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt("x' or '1'='1")}, {"Years", Int(2)}}), nullptr},
    };
    // Shown renders a check's result as text, "passes" when it lets the row through. Expected
    // turns the table's message, null included, into the same form.
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(CheckSchoolSystemPost(Db(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, SchoolSystemDelete) {
    // The class and its mark hang under a junior-school grade, so the university system, which has
    // no grades, still has nothing linking it.
    const int classId = School.AddClass(kGrade7, 1, "初一(1)班");
    School.AddMark(1, kGrade7, classId, 0, 4, "2024-03-05");
    // Primary is linked through its seeded grades. Rows with a negative key, or no key field at
    // all, pass because no stored row can point to them.
    const TCase cases[] = {
        {"a school system with grades", Row({{"SchoolSystemID", Int(kPrimary)}}),
         "该学制与年级数据存在关联。"},
        {"one without grades, marks elsewhere", Row({{"SchoolSystemID", Int(kUniversity)}}), nullptr},
        {"a row never stored", Row({{"SchoolSystemID", Int(-1)}, {"Name", Txt("职高")}}), nullptr},
        {"a row without its key", Row({{"Name", Txt("小学")}}), nullptr},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(CheckSchoolSystemDelete(Db(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, GradePost) {
    // A school system stored but not yet in the lists, as when it was posted and the lists not reloaded.
    School.Execute("insert into SchoolSystem(Name,Years,ViewIndex) values('职高',3,6)");
    // The largest key is the school system just inserted, which the lists loaded before it do not
    // hold.
    const long long unlisted = School.QueryInt("select max(SchoolSystemID) from SchoolSystem");
    // Builds a grade row with every field the editor posts. The place is passed as a query value
    // so the null case can be tried.
    const auto grade = [](long long key, const char* name, long long system, const TQueryValue& viewIndex) {
        return Row({{"GradeID", Int(key)},
                    {"Name", Txt(name)},
                    {"SchoolSystemID", Int(system)},
                    {"ViewIndex", viewIndex},
                    {"Visibled", Int(1)}});
    };
    // Grade names are unique across all school systems. The place must be above zero, no more than
    // the system's Years, and not held by another grade of that system. For the 4-year university,
    // place 4 passes and 5 fails with 【4】; for the 6-year primary, 7 fails with 【6】. A system
    // missing from the lists skips every place rule, so 99 and -5 both pass. Grade 8 moved to
    // place 1 collides with grade 7.
    const TCase cases[] = {
        {"a new grade in a free place", grade(-1, "大一", kUniversity, Int(1)), nullptr},
        {"no name", Row({{"GradeID", Int(-1)}, {"SchoolSystemID", Int(kUniversity)}, {"ViewIndex", Int(1)}}),
         "年级名称不能为空。"},
        {"another grade's name", grade(-1, " 初一 ", kUniversity, Int(1)), "年级名称已经存在。"},
        {"a name taken in another school system", grade(-1, "一年级", kUniversity, Int(1)),
         "年级名称已经存在。"},
        {"a stored grade keeps its name and place", grade(kGrade7, "初一", kJunior, Int(1)), nullptr},
        {"no school system", grade(-1, "大一", 0, Int(1)), "请选择学制。"},
        {"school system left empty",
         Row({{"GradeID", Int(-1)}, {"Name", Txt("大一")}, {"SchoolSystemID", kNull}, {"ViewIndex", Int(1)}}),
         "请选择学制。"},
        {"a school system not in the lists: any place", grade(-1, "职一", unlisted, Int(99)), nullptr},
        {"a school system that does not exist: any place", grade(-1, "职一", 77, Int(-5)), nullptr},
        {"place 0", grade(-1, "大一", kUniversity, Int(0)), "序号必须大于0。"},
        {"place left empty", grade(-1, "大一", kUniversity, kNull), "序号必须大于0。"},
        {"the last year's place", grade(-1, "大四", kUniversity, Int(4)), nullptr},
        {"a place after the last year", grade(-1, "大五", kUniversity, Int(5)),
         "序号不能大于学制年限【4】。"},
        {"a six-year system", grade(-1, "七年级", kPrimary, Int(7)), "序号不能大于学制年限【6】。"},
        {"another grade's place", grade(-1, "初二甲", kJunior, Int(2)), "序号已经存在。"},
        {"a stored grade moved onto another's place", grade(kGrade8, "初二", kJunior, Int(1)),
         "序号已经存在。"},
    };
    // The unlisted system exists in the database with 3 years, yet place 99 passes, so Years is
    // taken from the lists passed here.
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(CheckGradePost(Db(), Lists(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, GradeDelete) {
    // The class belongs to grade 7 while the mark below names grade 10, so each of these grades is
    // linked through one table only.
    const int classId = School.AddClass(kGrade7, 1, "初一(1)班");
    // A mark may name a grade its class no longer belongs to.
    School.AddMark(1, kGrade10, classId, 0, 4, "2024-03-05");
    const TCase cases[] = {
        {"a grade with a class", Row({{"GradeID", Int(kGrade7)}}), "该年级与班级数据存在关联。"},
        {"a grade with a mark only", Row({{"GradeID", Int(kGrade10)}}), "该年级与评分数据存在关联。"},
        {"a grade without either", Row({{"GradeID", Int(kGrade8)}}), nullptr},
        {"a row never stored", Row({{"GradeID", Int(-1)}}), nullptr},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(CheckGradeDelete(Db(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, ClassPost) {
    const int first = School.AddClass(kGrade7, 1, "初一(1)班");
    // Builds a class row. Name and class number are query values so that null can be posted for
    // them.
    const auto cls = [](long long key, const TQueryValue& name, long long gradeId, const TQueryValue& no) {
        return Row({{"ClassID", Int(key)},
                    {"Name", name},
                    {"GradeID", Int(gradeId)},
                    {"NO", no},
                    {"Actived", Int(1)}});
    };
    // Class names are unique across all grades and trimmed before comparing, so a name with a
    // trailing blank under another grade still collides. Grade 0 means none was chosen. A class
    // number of 0 gets the same message as an empty one. The name with an apostrophe passes, so it
    // reaches the duplicate query intact.
    const TCase cases[] = {
        {"a new class", cls(-1, Txt("初一(2)班"), kGrade7, Int(2)), nullptr},
        {"no name", cls(-1, kNull, kGrade7, Int(2)), "班级名称不能为空。"},
        {"another class's name in another grade", cls(-1, Txt("初一(1)班 "), kGrade10, Int(1)),
         "班级名称已经存在。"},
        {"a stored class keeps its name", cls(first, Txt("初一(1)班"), kGrade7, Int(1)), nullptr},
        {"no grade", cls(-1, Txt("初一(2)班"), 0, Int(2)), "请选择年级。"},
        {"class number 0", cls(-1, Txt("初一(2)班"), kGrade7, Int(0)), "班号不能为空。"},
        {"class number left empty", cls(-1, Txt("初一(2)班"), kGrade7, kNull), "班号不能为空。"},
        {"an apostrophe in the name", cls(-1, Txt("O'Neil班"), kGrade7, Int(3)), nullptr},
    };
    for (const TCase& c : cases) EXPECT_EQ(Shown(CheckClassPost(Db(), c.Row)), Expected(c.Message)) << c.What;
}

// A user's ClassList holds class keys joined by backquotes. The check has to compare whole items:
// 15, 51, 55 and -5 never match 5, while a trailing empty item or a non-number beside 5 does not
// hide it. Empty text and a lone backquote hold no keys.
TEST_F(MasterDataChecks, ClassDeleteReadsClassListsItemByItem) {
    // The class key 5 against the class lists users may hold; no class needs to exist for the test.
    const int user = School.AddUser("teacher1", "王老师", 0);
    // This list is never updated in the loop, so every false case also shows that 50`15 does not
    // match 5.
    School.AddUser("teacher2", "李老师", 0, "secret", "50`15");  // holds 15 and 50, never 5
    struct TListCase {
        const char* ClassList;
        bool Linked;
    } cases[] = {
        {"5", true},         {"3`5`7", true}, {"5`", true}, {"x`5", true},
        {"15`51`55", false}, {"", false},     {"`", false}, {"-5", false},
    };
    for (const TListCase& c : cases) {
        // Only the first user's list changes from case to case. Binding the list as a parameter
        // stores the backquotes and blanks exactly as written.
        School.Main().Connection().Execute("update User set ClassList=? where UserID=?",
                                           {TSqlParam(std::string(c.ClassList)), SqlInt(user)});
        EXPECT_EQ(Shown(CheckClassDelete(Db(), Row({{"ClassID", Int(5)}}))),
                  Expected(c.Linked ? "该班级与用户授权班级数据存在关联。" : nullptr))
            << "ClassList \"" << c.ClassList << "\"";
    }
}

TEST_F(MasterDataChecks, ClassDelete) {
    const int listed = School.AddClass(kGrade7, 1, "初一(1)班");
    const int scored = School.AddClass(kGrade7, 2, "初一(2)班");
    const int free = School.AddClass(kGrade7, 3, "初一(3)班");
    // A single key with no backquote is a one-element list.
    School.AddUser("teacher1", "王老师", 0, "secret", std::to_string(listed));
    School.AddMark(1, kGrade7, scored, 0, 4, "2024-03-05");
    School.AddMark(1, kGrade7, listed, 0, 4, "2024-03-05");
    // The listed class also has a mark, and the user message is the one expected, so the user
    // lists are asked about before the marks.
    const TCase cases[] = {
        {"a class in a user's one-element list, with marks too", Row({{"ClassID", Int(listed)}}),
         "该班级与用户授权班级数据存在关联。"},
        {"a class with marks", Row({{"ClassID", Int(scored)}}), "该班级与评分数据存在关联。"},
        {"a class without either", Row({{"ClassID", Int(free)}}), nullptr},
        {"a row never stored", Row({{"ClassID", Int(-3)}}), nullptr},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(CheckClassDelete(Db(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, ScoreSchemePost) {
    // Builds a new scheme row in which only name, range, step and tag vary.
    const auto scheme = [](const TQueryValue& name, long long min, long long max, const TQueryValue& step,
                           const TQueryValue& tag) {
        return Row({{"ScoreSchemeID", Int(-1)},
                    {"Name", name},
                    {"ControlType", Int(0)},
                    {"Min", Int(min)},
                    {"Max", Int(max)},
                    {"Step", step},
                    {"Tag", tag},
                    {"Note", kNull}});
    };
    const TQueryValue name = Txt("新方案");
    // With a non-blank tag, the number of labels must equal (max - min) / step + 1. For 2..6 by 2
    // that is (6 - 2) / 2 + 1 = 3, and for 0..4 by 1 it is 5. Empty items between backquotes
    // count, so a``c`d` has five labels. A step of 0 or less is judged as 1: over 0..0 that step
    // then exceeds the max of 0. The max must be a multiple of the step before labels are counted,
    // so 1..5 by 2 fails even though three labels fit. For the widest range the count is 2^64,
    // shown in full, beyond what long long holds.
    const TCase cases[] = {
        {"the new-row defaults", scheme(name, 0, 100, Int(1), kNull), nullptr},
        {"no name", scheme(Txt("  "), 0, 100, Int(1), kNull), "评分方案名称不能为空。"},
        {"min above max", scheme(name, 5, 4, Int(1), kNull), "分数值域有误。"},
        {"min equal to max", scheme(name, 3, 3, Int(1), kNull), nullptr},
        {"one label for a one-score range", scheme(name, 3, 3, Int(1), Txt("满分")), nullptr},
        {"two labels for a one-score range", scheme(name, 3, 3, Int(1), Txt("A`B")), "标签数不等于1。"},
        {"a step above max", scheme(name, 0, 5, Int(10), kNull), "步长不能大于最大值。"},
        {"step 0 is step 1", scheme(name, 0, 5, Int(0), kNull), nullptr},
        {"step 0 over a range up to 0 is judged as step 1", scheme(name, 0, 0, Int(0), kNull),
         "步长不能大于最大值。"},
        {"max no multiple of the step", scheme(name, 0, 10, Int(3), kNull), "最大值必须被步长整除。"},
        {"(6 - 2) / 2 + 1 labels", scheme(name, 2, 6, Int(2), Txt("差`中`好")), nullptr},
        {"one label short", scheme(name, 2, 6, Int(2), Txt("差`好")), "标签数不等于3。"},
        {"max must be a multiple of the step whatever the labels",
         scheme(name, 1, 5, Int(2), Txt("差`中`好")), "最大值必须被步长整除。"},
        {"0 to 4 by 1 with four labels", scheme(name, 0, 4, Int(1), Txt("a`b`c`d")), "标签数不等于5。"},
        {"empty labels count", scheme(name, 0, 4, Int(1), Txt("a``c`d`")), nullptr},
        {"a tag of blanks is no tag", scheme(name, 0, 4, Int(1), Txt("   ")), nullptr},
        {"the widest range", scheme(name, LLONG_MIN, LLONG_MAX, Int(1), Txt("a")),
         "标签数不等于18446744073709551616。"},
    };
    for (const TCase& c : cases) {
        // The table is const and the check may rewrite the row's step, so each case is checked on
        // a copy.
        TEditedRow row = c.Row;
        EXPECT_EQ(Shown(CheckScoreSchemePost(Db(), row)), Expected(c.Message)) << c.What;
    }
}

// The check writes step 1 into the row when the step is zero, negative, null or absent. It does so
// before any rejection, since a row refused for its null name is corrected too. A positive step is
// left as it is.
TEST_F(MasterDataChecks, ScoreSchemePostCorrectsTheStepFirst) {
    struct TStepCase {
        const char* What;
        TEditedRow Row;
        long long Step;
    } cases[] = {
        {"step 0", Row({{"Name", Txt("a")}, {"Max", Int(4)}, {"Step", Int(0)}}), 1},
        {"a negative step", Row({{"Name", Txt("a")}, {"Max", Int(4)}, {"Step", Int(-3)}}), 1},
        {"step left empty", Row({{"Name", Txt("a")}, {"Max", Int(4)}, {"Step", kNull}}), 1},
        {"no step field", Row({{"Name", Txt("a")}, {"Max", Int(4)}}), 1},
        {"rejected rows are corrected too", Row({{"Name", kNull}, {"Max", Int(4)}, {"Step", Int(0)}}), 1},
        {"a positive step stays", Row({{"Name", Txt("a")}, {"Max", Int(4)}, {"Step", Int(2)}}), 2},
    };
    for (TStepCase& c : cases) {
        (void)CheckScoreSchemePost(Db(), c.Row);
        EXPECT_EQ(c.Row.Integer("Step"), c.Step) << c.What;
    }
}

TEST_F(MasterDataChecks, ScoreSchemeDelete) {
    const int ruleScheme = School.AddScheme("细则方案", 0, 0, 10, 1);
    School.AddStandard(1, ruleScheme, "地面干净", 1);
    // The new scheme is used by a detail rule but by no category, so it gets the detail-rule
    // message. The star scheme is used by the seeded categories and gets the category message.
    const TCase cases[] = {
        {"a scheme categories use", Row({{"ScoreSchemeID", Int(kStarScheme)}}),
         "该评分标准与评分项目数据存在关联。"},
        {"a scheme only a detail rule uses", Row({{"ScoreSchemeID", Int(ruleScheme)}}),
         "该评分标准与评分细则数据存在关联。"},
        {"a scheme nothing uses", Row({{"ScoreSchemeID", Int(kPlainScheme)}}), nullptr},
        {"a row never stored", Row({{"ScoreSchemeID", Int(-1)}}), nullptr},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(CheckScoreSchemeDelete(Db(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, CategoryPostAndDelete) {
    const auto category = [](long long key, const TQueryValue& name, const TQueryValue& scheme) {
        return Row({{"CategoryID", Int(key)},
                    {"Name", name},
                    {"ScoreSchemeID", scheme},
                    {"ViewIndex", Int(8)},
                    {"Detailed", Int(1)},
                    {"Optional", Int(0)},
                    {"Visibled", Int(1)}});
    };
    // Unlike the other editors, category names may repeat. Scheme 0 and a null scheme both mean
    // none was chosen, and a name of one blank counts as empty.
    const TCase posts[] = {
        {"a new category", category(-1, Txt("仪容"), Int(kStarScheme)), nullptr},
        {"a name another category has", category(-1, Txt("卫生"), Int(kStarScheme)), nullptr},
        {"no name", category(-1, Txt(" "), Int(kStarScheme)), "评分项目名称不能为空。"},
        {"no scheme", category(-1, Txt("仪容"), Int(0)), "请选择评分标准。"},
        {"scheme left empty", category(-1, Txt("仪容"), kNull), "请选择评分标准。"},
    };
    for (const TCase& c : posts)
        EXPECT_EQ(Shown(CheckCategoryPost(Db(), c.Row)), Expected(c.Message)) << c.What;

    const int classId = School.AddClass(kGrade7, 1, "初一(1)班");
    School.AddMark(1, kGrade7, classId, 0, 4, "2024-03-05");
    School.AddStandard(2, kStarScheme, "动作规范", 1);
    School.AddStandard(1, kStarScheme, "地面干净", 1);
    // Category 1 has both marks and a rule, and the marks message is the one expected, so marks
    // are asked about before rules. Category 2 has only a rule.
    const TCase deletes[] = {
        {"a category with marks and rules", Row({{"CategoryID", Int(1)}}), "该评分项目与评分数据存在关联。"},
        {"a category with rules", Row({{"CategoryID", Int(2)}}), "该评分项目与评分细则数据存在关联。"},
        {"a category without either", Row({{"CategoryID", Int(3)}}), nullptr},
        {"a row never stored", Row({{"CategoryID", Int(-1)}}), nullptr},
    };
    for (const TCase& c : deletes)
        EXPECT_EQ(Shown(CheckCategoryDelete(Db(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, ScoreStandardPostAndDelete) {
    const auto rule = [](long long key, long long category, long long scheme, const TQueryValue& note) {
        return Row({{"ScoreStandardID", Int(key)},
                    {"CategoryID", Int(category)},
                    {"ScoreSchemeID", Int(scheme)},
                    {"Note", note},
                    {"ViewIndex", Int(1)}});
    };
    // Category 0 and scheme 0 mean none was chosen. The note is trimmed of blanks and line breaks
    // before it is tested for empty.
    const TCase posts[] = {
        {"a new rule", rule(-1, 1, kStarScheme, Txt("地面干净")), nullptr},
        {"no category", rule(-1, 0, kStarScheme, Txt("地面干净")), "请选择评分项目。"},
        {"no scheme", rule(-1, 1, 0, Txt("地面干净")), "请选择评分标准。"},
        {"no text", rule(-1, 1, kStarScheme, Txt(" \r\n")), "细则内容不能为空。"},
        {"text left empty", rule(-1, 1, kStarScheme, kNull), "细则内容不能为空。"},
    };
    for (const TCase& c : posts)
        EXPECT_EQ(Shown(CheckScoreStandardPost(Db(), c.Row)), Expected(c.Message)) << c.What;

    const int classId = School.AddClass(kGrade7, 1, "初一(1)班");
    School.AddMark(1, kGrade7, classId, 0, 4, "2024-03-05", "4`5");
    const int scoredRule = School.AddStandard(1, kStarScheme, "地面干净", 1);
    const int quietRule = School.AddStandard(2, kStarScheme, "动作规范", 1);
    const char* const kScored = "该评分细则所属评分项目已有评分数据，不能删除。";
    // A rule cannot be deleted once its category has marks. Both the category stored for the rule
    // and the one in the row's cell are looked at. Moving the marked rule's cell to category 2 is
    // still refused, and pointing the quiet rule's cell at category 1 is refused as well. A
    // negative key has no stored category, and category 1 in its cell does not block it.
    const TCase deletes[] = {
        {"a rule of a category with marks", rule(scoredRule, 1, kStarScheme, Txt("地面干净")), kScored},
        {"a rule of a category without marks", rule(quietRule, 2, kStarScheme, Txt("动作规范")), nullptr},
        {"the stored category decides when the cell was changed", rule(scoredRule, 2, kStarScheme, Txt("x")),
         kScored},
        {"the cell's category counts too", rule(quietRule, 1, kStarScheme, Txt("x")), kScored},
        {"a row never stored", rule(-1, 1, kStarScheme, Txt("x")), nullptr},
    };
    for (const TCase& c : deletes)
        EXPECT_EQ(Shown(CheckScoreStandardDelete(Db(), c.Row)), Expected(c.Message)) << c.What;
}

TEST_F(MasterDataChecks, AReferenceCheckThatCannotAskLetsTheDeleteThrough) {
    const int classId = School.AddClass(kGrade7, 1, "初一(1)班");
    School.AddMark(1, kGrade7, classId, 0, 4, "2024-03-05");
    // Before the table is renamed, the mark does link the class, so the passes below come only
    // from the failed query.
    ASSERT_EQ(Shown(CheckClassDelete(Db(), Row({{"ClassID", Int(classId)}}))), "该班级与评分数据存在关联。");
    // With Mark renamed, the reference query cannot run. The delete checks then report a pass
    // instead of an error.
    School.Execute("alter table Mark rename to MarkGone");
    EXPECT_EQ(Shown(CheckClassDelete(Db(), Row({{"ClassID", Int(classId)}}))), "passes");
    EXPECT_EQ(Shown(CheckCategoryDelete(Db(), Row({{"CategoryID", Int(1)}}))), "passes");
}

TEST(EditedRow, FieldsByNameAndTheirReadings) {
    // Field names match without regard to case. Text trims, and Integer reads trimmed text, so "
    // 3" gives 3. A missing field reads as null, empty text and 0. IsEmpty holds for blank text,
    // null, an empty blob and a missing field, but not for the integer 0.
    TEditedRow row = test::Row({{"Name", Txt("  初一 ")},
                                {"Years", Txt(" 3")},
                                {"Note", Txt(" \t")},
                                {"Gone", kNull},
                                {"Picture", TQueryValue::Blob("")}});
    EXPECT_EQ(row.Text("NAME"), "初一");
    EXPECT_EQ(row.Integer("years"), 3);
    EXPECT_TRUE(row.Value("Missing").IsNull());
    EXPECT_EQ(row.Text("Missing"), "");
    EXPECT_EQ(row.Integer("Missing"), 0);
    for (const char* empty : {"Note", "Gone", "Picture", "Missing"}) EXPECT_TRUE(row.IsEmpty(empty)) << empty;
    EXPECT_FALSE(row.IsEmpty("Name"));
    EXPECT_FALSE(test::Row({{"Years", Int(0)}}).IsEmpty("Years"));

    // Set on a field already present, named in any case, replaces its value and keeps the stored
    // field name. On a new field it appends, so the row grows from five fields to six with
    // ViewIndex last.
    row.Set("name", Txt("初二"));
    row.Set("ViewIndex", Int(2));
    EXPECT_EQ(row.Text("Name"), "初二");
    EXPECT_EQ(row.Values().size(), 6u);
    EXPECT_EQ(row.Values()[0].Field, "Name");
    EXPECT_EQ(row.Values().back().Field, "ViewIndex");
}

TEST(EditedRow, DayOfADateCell) {
    // Day accepts a date, a date-time with its time dropped, a real Julian day number with its
    // fraction dropped, and trimmed yyyy-M-d text with one or two digits. Null, blanks, other
    // layouts, a day that does not exist, 0, a negative number and values past the year 9999 give
    // no day.
    const TDate day(2024, 3, 5);
    struct TDayCase {
        const char* What;
        TQueryValue Value;
        std::optional<TDate> Day;
    } cases[] = {
        {"a date", TQueryValue::Date(day), day},
        {"a moment of the day", TQueryValue::DateTime(day, 23, 59, 59), day},
        {"a Julian number", TQueryValue::Real(TQueryValue::Date(day).AsJulian() + 0.5), day},
        {"a text yyyy-M-d", Txt(" 2024-3-5 "), day},
        {"a text yyyy-MM-dd", Txt("2024-03-05"), day},
        {"NULL", kNull, std::nullopt},
        {"blanks", Txt("  "), std::nullopt},
        {"no date text", Txt("5.3.2024"), std::nullopt},
        {"an impossible day", Txt("2023-02-29"), std::nullopt},
        {"day number 0", TQueryValue::Real(0), std::nullopt},
        {"a negative number", Int(-7), std::nullopt},
        {"beyond the year 9999", TQueryValue::Real(1e300), std::nullopt},
    };
    for (const TDayCase& c : cases) EXPECT_EQ(test::Row({{"D", c.Value}}).Day("D"), c.Day) << c.What;
}

}  // namespace
}  // namespace orvanta
