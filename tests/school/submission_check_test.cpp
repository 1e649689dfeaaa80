// What a submission must be before it may wait for the main connection's lock, decided from the
// school's lists alone: against a real school database whose lists are loaded.
#include "school/submission_check.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "school_fixture.h"

namespace orvanta {
namespace {

constexpr int kGrade7 = 10;
constexpr int kGradesScheme = 2;  // 等级: a drop-down of 1-5
constexpr int kDiscipline = 7;    // 课堂纪律, scored per period

class SubmissionCheckTest : public ::testing::Test {
protected:
    // Builds each class and category the cases use, then reloads the lists; the members are
    // already constructed, so the fixture's database exists before any of this runs.
    SubmissionCheckTest() {
        // Adds three active classes numbered 1 to 3 and keeps their ids in that order, so
        // Classes[0] is class 1. All four classes share kGrade7 as their first argument.
        for (int no = 1; no <= 3; ++no) Classes.push_back(School.AddClass(kGrade7, no, "班" + std::to_string(no)));
        // The trailing false makes this the class the cases treat as not active, so the school has
        // three active classes.
        Inactive = School.AddClass(kGrade7, 9, "停用", false);
        const int odd = School.AddScheme("单数", 0, 1, 9, 2);  // a text box of 1, 3, ... 9
        // TextBox, DropDown and NoScheme differ only in their scheme and number. The cases expect
        // 1, 3 and 9 to pass on the odd scheme, and 4 and 11 to fail.
        TextBox = School.AddCategory("文本框", odd, 10, false, false, true);
        DropDown = School.AddCategory("下拉框", kGradesScheme, 11, false, false, true);
        // No scheme 999 is ever added; the cases expect this category to take 0 to 100.
        NoScheme = School.AddCategory("无方案", 999, 12, false, false, true);
        // Three rules: 1-5, the odd numbers 1-9, and one whose scheme is gone (it takes nothing).
        Rules = School.AddCategory("细则", kGradesScheme, 13, true, false, true);
        // The order of these rules fixes the order of a detail's parts: first 1-5, then the odd
        // scale, then the rule that takes nothing.
        School.AddStandard(Rules, kGradesScheme, "地面", 1);
        School.AddStandard(Rules, odd, "桌椅", 2);
        School.AddStandard(Rules, 999, "门窗", 3);
        Group = School.AddCategory("分组", kGradesScheme, 14, false, false, true);
        // Making Group the parent of DropDown turns Group into a category that only groups others;
        // the cases expect Group to be refused and DropDown to pass.
        School.Execute("update Category set ParentID=" + std::to_string(Group) + " where CategoryID=" +
                       std::to_string(DropDown));
        // Check reads State().Lists, so it sees nothing added above, including the direct SQL
        // update, until the lists are reloaded.
        School.ReloadLists();
    }

    // Detail defaults to nullopt, so a two-element brace such as {one, "3"} posts no detail.
    struct TScore {
        long long ClassID;
        std::string Score;
        std::optional<std::string> Detail = std::nullopt;
    };

    // Without extra arguments, this posts at period 0, on 2024-03-05, not scored rule by rule. It
    // returns nullopt when the submission passes, or else the reason it fails.
    std::optional<TSubmitResult> Check(long long category, const std::vector<TScore>& scores,
                                       long long period = 0, TDate day = TDate(2024, 3, 5), bool detailed = false) {
        TMarkSubmission submission;
        submission.CategoryID = category;
        submission.Period = period;
        submission.Day = day;
        submission.Detailed = detailed;
        for (const TScore& score : scores)
            submission.Scores.push_back({score.ClassID, score.Score, score.Detail});
        // The check gets only the main connection and the loaded lists and layout.
        const TSchoolContext school{School.Main(), School.State().Lists, School.State().Layout};
        return CheckSubmission(school, submission);
    }

    // Both the fixture and the classes it adds live for one test.
    test::TSchoolFixture School;
    std::vector<long long> Classes;
    long long Inactive = 0;
    // AddCategory returns int, and the ids widen to long long when they are passed to Check.
    int TextBox = 0, DropDown = 0, NoScheme = 0, Rules = 0, Group = 0;
};

// nullopt stands for a submission that passes, so each case compares against one of these four
// values.
constexpr std::optional<TSubmitResult> kPasses = std::nullopt;
constexpr std::optional<TSubmitResult> k801 = TSubmitResult::NoCategory;
constexpr std::optional<TSubmitResult> k804 = TSubmitResult::UnknownClass;
constexpr std::optional<TSubmitResult> k805 = TSubmitResult::BadScore;

TEST_F(SubmissionCheckTest, CategoriesClassesPeriodsAndDays) {
    const long long huge = std::numeric_limits<long long>::max();
    const long long one = Classes[0], two = Classes[1], three = Classes[2];
    // Actual is computed when the table is built, so every Check runs before any comparison.
    struct TCase {
        const char* Name;
        std::optional<TSubmitResult> Expected;
        std::optional<TSubmitResult> Actual;
    } cases[] = {
        {"category 0", k801, Check(0, {{one, "3"}})},
        {"negative category", k801, Check(-1, {{one, "3"}})},
        {"unknown category", k801, Check(9999, {{one, "3"}})},
        {"category beyond every id", k801, Check(huge, {{one, "3"}})},
        {"a category that only groups others", k801, Check(Group, {{one, "3"}})},
        {"its sub-category", kPasses, Check(DropDown, {{one, "3"}})},
        {"every active class once", kPasses, Check(TextBox, {{one, "3"}, {two, ""}, {three, "5"}})},
        {"a class that is not active may be named", kPasses, Check(TextBox, {{one, "3"}, {Inactive, "5"}})},
        {"more classes than the school has active", k804, Check(TextBox, {{one, "3"}, {two, ""}, {three, "5"}, {Inactive, "5"}})},
        {"a class named twice", k804, Check(TextBox, {{one, "3"}, {one, "5"}})},
        {"twice, the second time blank", k804, Check(TextBox, {{two, ""}, {two, ""}})},
        {"class 0", k804, Check(TextBox, {{0, "3"}})},
        {"a negative class", k804, Check(TextBox, {{one, "3"}, {-5, "3"}})},
        {"per day, period 0", kPasses, Check(TextBox, {{one, "3"}}, 0)},
        {"per day, period 1", k805, Check(TextBox, {{one, "3"}}, 1)},
        {"per day, period -1", k805, Check(TextBox, {{one, "3"}}, -1)},
        {"per period, period 1", kPasses, Check(kDiscipline, {{one, "3"}}, 1)},
        {"per period, the last period", kPasses, Check(kDiscipline, {{one, "3"}}, 12)},
        {"per period, period 0", k805, Check(kDiscipline, {{one, "3"}}, 0)},
        {"per period, after the last period", k805, Check(kDiscipline, {{one, "3"}}, 13)},
        {"per period, the least 64-bit number", k805,
         Check(kDiscipline, {{one, "3"}}, std::numeric_limits<long long>::min())},
        {"the first day", kPasses, Check(TextBox, {{one, "3"}}, 0, TDate(1900, 1, 1))},
        {"the last day", kPasses, Check(TextBox, {{one, "3"}}, 0, TDate(2200, 12, 31))},
        {"the day before the first", k805, Check(TextBox, {{one, "3"}}, 0, TDate(1899, 12, 31))},
        {"the day after the last", k805, Check(TextBox, {{one, "3"}}, 0, TDate(2201, 1, 1))},
        {"year 1", k805, Check(TextBox, {{one, "3"}}, 0, TDate(1, 1, 1))},
        {"year 9999", k805, Check(TextBox, {{one, "3"}}, 0, TDate(9999, 12, 31))},
        {"nothing posted", kPasses, Check(TextBox, {})},
    };
    // EXPECT_EQ keeps going after a mismatch, and the case name is streamed into the message, so
    // one run reports every failing case. The table also pins down these expectations. A class
    // that is not active may be named, but four classes fail because there are more than the three
    // active ones. A class named twice fails even when both scores are blank. A per-day category
    // needs period 0, and kDiscipline needs 1 to 12. Days run from 1900-01-01 to 2200-12-31, and
    // an empty list passes.
    for (const TCase& c : cases) EXPECT_EQ(c.Actual, c.Expected) << c.Name;
}

// Scores against the scale of the category's scheme (values Min, Min + Step, ... Max) or, scored rule
// by rule, against the rules: the score within what they add up to (0 to 5 + 9 here), a posted detail
// one part per rule, each on its rule's scale, adding up to the score.
TEST_F(SubmissionCheckTest, ScoresPerKindOfScheme) {
    // Detailed marks the form as scored rule by rule. A detail is only looked at when Detailed is
    // set and the score is not blank.
    struct TCase {
        const char* Name;
        long long Category;
        std::string Score;
        std::optional<std::string> Detail;
        bool Detailed;
        // A detail holds one part per rule, joined by backticks. "5`9`" is three parts: 5, 9 and
        // an empty part for the third rule. That sums to 14, so it matches a score of 14. "5`7`"
        // sums to 12 and fails against 14. "5`9" has only two parts and "5`9``" has four, so both
        // fail.
        std::optional<TSubmitResult> Expected;
    } cases[] = {
        {"text box: on the scale", TextBox, "3", {}, false, kPasses},
        {"text box: the top", TextBox, "9", {}, false, kPasses},
        {"text box: blanks around", TextBox, " 7 ", {}, false, kPasses},
        {"text box: blank clears", TextBox, "  ", {}, false, kPasses},
        {"text box: off the step from the minimum", TextBox, "4", {}, false, k805},
        {"text box: below the minimum", TextBox, "-1", {}, false, k805},
        {"text box: above the maximum", TextBox, "11", {}, false, k805},
        {"text box: a plus sign", TextBox, "+3", {}, false, k805},
        {"text box: hexadecimal", TextBox, "0x3", {}, false, k805},
        {"text box: a fraction", TextBox, "3.0", {}, false, k805},
        {"text box: beyond 64 bits", TextBox, "99999999999999999999", {}, false, k805},
        {"text box: a word", TextBox, "abc", {}, false, k805},
        {"drop-down: the top", DropDown, "5", {}, false, kPasses},
        {"drop-down: above it", DropDown, "6", {}, false, k805},
        {"drop-down: below the minimum", DropDown, "0", {}, false, k805},
        {"no scheme: 0 to 100", NoScheme, "100", {}, false, kPasses},
        {"no scheme: above 100", NoScheme, "101", {}, false, k805},
        {"rules: the highest sum", Rules, "14", {}, false, kPasses},
        {"rules: 0, every rule left empty", Rules, "0", {}, false, kPasses},
        {"rules: above the highest sum", Rules, "15", {}, false, k805},
        {"rules: below the lowest sum", Rules, "-1", {}, false, k805},
        {"rules: a detail adding up", Rules, "14", "5`9`", true, kPasses},
        {"rules: a detail with an empty rule", Rules, "5", "5``", true, kPasses},
        {"rules: a blank detail", Rules, "3", "", true, kPasses},
        {"rules: a detail not adding up", Rules, "14", "5`7`", true, k805},
        {"rules: a part off its rule's step", Rules, "13", "5`8`", true, k805},
        {"rules: a part above its rule's scale", Rules, "15", "6`9`", true, k805},
        {"rules: a value for the rule without a scheme", Rules, "15", "5`9`1", true, k805},
        {"rules: a part with a plus sign", Rules, "14", "+5`9`", true, k805},
        {"rules: too few parts", Rules, "14", "5`9", true, k805},
        {"rules: too many parts", Rules, "14", "5`9``", true, k805},
        {"rules: a detail is not looked at when the form was not scored rule by rule", Rules, "14", "x`y", false,
         kPasses},
        {"rules: a blank score deletes, its detail is not looked at", Rules, "", "x", true, kPasses},
    };
    // Each case posts one score for the first class, at period 0 on the fixed day, so only the
    // category, score, detail and Detailed vary.
    for (const TCase& c : cases)
        EXPECT_EQ(Check(c.Category, {{Classes[0], c.Score, c.Detail}}, 0, TDate(2024, 3, 5), c.Detailed), c.Expected)
            << c.Name;
}

}  // namespace
}  // namespace orvanta
