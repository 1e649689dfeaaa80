// The rules of a mark submission, against a real school database.
#include "school/mark_submission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "school_fixture.h"

namespace orvanta {
namespace {

// These category and grade IDs are ones the fixture already holds; the constructor gives both
// categories the -10..10 scheme.
constexpr int kGrade7 = 10;     // 初一
constexpr int kGrade8 = 11;     // 初二
constexpr int kExercise = 1;    // 课间操, scored per day
constexpr int kDiscipline = 7;  // 课堂纪律, scored per period
// The posted day as text. Submission parses it, and LocalDay turns it into what date(CreateDate)
// shows.
constexpr const char* kDay = "2024-03-05";

// The classes a case posts for: the three of the fixture, one that does not exist and a field whose
// class could not be read.
enum TClassRef { kOne, kTwo, kThree, kMissing, kUnreadable };

// One class's posted score as text; Detail carries the rule-by-rule detail and is absent unless a
// case gives it.
struct TPost {
    TClassRef Class;
    const char* Score;
    std::optional<std::string> Detail = std::nullopt;
};

// kNotThisCategory: only kDiscipline may be scored.
enum TRights { kEverything, kNotThisCategory, kGrade7Only, kNoClasses };

class MarkSubmissionTest : public ::testing::Test {
protected:
    // Classes is indexed by TClassRef: two classes of kGrade7, one of kGrade8, then 999 for
    // kMissing and 0 for kUnreadable.
    MarkSubmissionTest() {
        Classes = {School.AddClass(kGrade7, 1, "一班"), School.AddClass(kGrade7, 2, "二班"),
                   School.AddClass(kGrade8, 1, "三班"), 999, 0};
        // Scores from -10 to 10 in both categories; a third one is scored by two rules of 0-9.
        const int scale = School.AddScheme("二十一分制", 0, -10, 10, 1);
        // The categories' scheme is switched by raw SQL. ReloadLists below makes the lists seen
        // through Context include the change and the new Rules category.
        School.Execute("update Category set ScoreSchemeID=" + std::to_string(scale) + " where CategoryID in (" +
                       std::to_string(kExercise) + "," + std::to_string(kDiscipline) + ")");
        // Rules has two standards on the 0..9 scheme. The cases read a detail as their values
        // joined by a backquote, whose sum must equal the score: "1`3" and "2`2" both give 4.
        Rules = School.AddCategory("卫生", scale, 8, true, false, true);
        const int ruleScale = School.AddScheme("九分制", 0, 0, 9, 1);
        School.AddStandard(Rules, ruleScale, "地面", 1);
        School.AddStandard(Rules, ruleScale, "桌椅", 2);
        School.ReloadLists();
    }

    // Bundles the database, the reloaded lists and the layout that SaveMarks works on.
    TSchoolContext Context() { return {School.Main(), School.State().Lists, School.State().Layout}; }

    // Every post's class is looked up through Classes. The day is dereferenced from TDate::Parse,
    // so it must be a valid date text.
    TMarkSubmission Submission(const std::vector<TPost>& posts, long long category = kExercise,
                               bool detailed = false, long long period = 0, const char* day = kDay) {
        TMarkSubmission submission;
        submission.CategoryID = category;
        submission.Detailed = detailed;
        submission.Day = *TDate::Parse(day);
        submission.Period = period;
        for (const TPost& post : posts)
            submission.Scores.push_back({Classes[post.Class], post.Score, post.Detail});
        return submission;
    }

    // A default TScorer allows every category and class here. kNotThisCategory allows only
    // kDiscipline, and kGrade7Only allows only Classes[kOne] and Classes[kTwo]. userId becomes the
    // MarkerID of the rows written.
    TScorer Scorer(TRights rights, int userId = 0) {
        TScorer scorer;
        scorer.UserID = userId;
        if (rights == kNotThisCategory)
            scorer.MayScoreCategory = [](long long category) { return category == kDiscipline; };
        if (rights == kGrade7Only)
            scorer.MayScoreClass = [this](long long id) {
                return id == Classes[kOne] || id == Classes[kTwo];
            };
        scorer.ClassListEmpty = rights == kNoClasses;
        return scorer;
    }

    // A fresh context is built for every call, and no deadline is passed.
    TSubmitResult Save(const TMarkSubmission& submission, const TScorer& scorer = {}) {
        TSchoolContext school = Context();
        return SaveMarks(school, submission, scorer);
    }

    // Every mark as "class/period/day/score/detail/marker", lowest MarkID first.
    std::vector<std::string> Marks() {
        std::vector<std::string> marks;
        // ifnull shows the raw ClassID for a mark whose class has no row. Scores print as "4.0"
        // because they are stored as reals, and the day is what date(CreateDate) gives.
        auto rows = School.Main().Connection().Query(
            "select ifnull(c.Name,m.ClassID)||'/'||m.Period||'/'||date(m.CreateDate)||'/'||m.Score||'/'||"
            "ifnull(m.ScoreDetail,'-')||'/'||m.MarkerID from Mark m left join Class c on c.ClassID=m.ClassID "
            "order by m.MarkID");
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) marks.push_back(rows->ReadText(0));
        return marks;
    }

    // The day as date(CreateDate) gives it for marks of that posted day.
    std::string LocalDay(const char* day) {
        // The engine's localtime conversion of the posted day gives the expected text whatever the
        // local zone.
        return School.QueryText("select date(\"" + std::string(day) + "\",\"localtime\")");
    }

    test::TSchoolFixture School;
    std::vector<int> Classes;
    int Rules = 0;  // scored by two rules of 0-9
};

// Every case starts from one mark: 二班 scored 4 with the detail "1`3" by marker 0 on kDay, in
// kExercise, or for the cases scored rule by rule in the category of the rules.
TEST_F(MarkSubmissionTest, RulesOfASubmission) {
    // `kept` is the starting mark as Marks() prints it, with marker 0.
    const std::string day = LocalDay(kDay), nextDay = LocalDay("2024-03-06");
    const std::string kept = "二班/0/" + day + "/4.0/1`3/0";
    const std::vector<std::string> unchanged{kept};
    struct TCase {
        const char* Name;
        TMarkSubmission Submission;
        TRights Rights;
        TSubmitResult Result;
        std::vector<std::string> Marks;
        // Rule-by-rule cases set Rules here, so the starting mark and the submission share a
        // category.
        long long MarkCategory = kExercise;  // of the mark every case starts from
    };
    // Scores are trimmed. A blank score deletes the class's mark, or writes nothing when there is
    // none. An unchanged score writes nothing and keeps marker 0. A changed score rewrites the
    // score and the marker and keeps the detail. Period and day are part of the match, so other
    // values add a new mark. A class posted twice refuses the whole submission with UnknownClass.
    const TCase cases[] = {
        // Stored.
        {"new scores are inserted, blanks trimmed",
         Submission({{kOne, " 8 "}, {kThree, "-3"}}),
         kEverything,
         TSubmitResult::Saved,
         {kept, "一班/0/" + day + "/8.0/-/42", "三班/0/" + day + "/-3.0/-/42"}},
        {"an empty score without a mark writes nothing", Submission({{kOne, ""}}), kEverything,
         TSubmitResult::Saved, unchanged},
        {"an empty score deletes the mark",
         Submission({{kTwo, "  "}}),
         kEverything,
         TSubmitResult::Saved,
         {}},
        {"the same score writes nothing", Submission({{kTwo, "4"}}), kEverything, TSubmitResult::Saved,
         unchanged},
        {"a changed score is updated with its marker, the detail kept",
         Submission({{kTwo, "5"}}),
         kEverything,
         TSubmitResult::Saved,
         {"二班/0/" + day + "/5.0/1`3/42"}},
        {"nothing posted", Submission({}), kEverything, TSubmitResult::Saved, unchanged},
        {"another period is another mark",
         Submission({{kTwo, "6"}}, kDiscipline, false, 2),
         kEverything,
         TSubmitResult::Saved,
         {kept, "二班/2/" + day + "/6.0/-/42"}},
        {"another day is another mark",
         Submission({{kTwo, ""}, {kOne, "2"}}, kExercise, false, 0, "2024-03-06"),
         kEverything,
         TSubmitResult::Saved,
         {kept, "一班/0/" + nextDay + "/2.0/-/42"}},
        // A class posted twice is refused, whatever its scores would have done.
        {"insert then update", Submission({{kOne, "7"}, {kOne, "9"}}), kEverything, TSubmitResult::UnknownClass,
         unchanged},
        {"insert then delete", Submission({{kOne, "7"}, {kOne, ""}}), kEverything, TSubmitResult::UnknownClass,
         unchanged},
        {"delete then insert", Submission({{kTwo, ""}, {kTwo, "4"}}), kEverything, TSubmitResult::UnknownClass,
         unchanged},
        {"update then back", Submission({{kTwo, "5"}, {kTwo, "4"}}), kEverything, TSubmitResult::UnknownClass,
         unchanged},
        // Scored rule by rule: the details.
        {"rule by rule, the same score and detail write nothing",
         Submission({{kTwo, "4", "1`3"}}, Rules, true), kEverything, TSubmitResult::Saved, unchanged, Rules},
        {"rule by rule, a new detail is stored",
         Submission({{kTwo, "4", "2`2"}}, Rules, true),
         kEverything,
         TSubmitResult::Saved,
         {"二班/0/" + day + "/4.0/2`2/42"},
         Rules},
        {"rule by rule, a missing detail is kept but the mark rewritten",
         Submission({{kTwo, "4"}}, Rules, true),
         kEverything,
         TSubmitResult::Saved,
         {"二班/0/" + day + "/4.0/1`3/42"},
         Rules},
        {"rule by rule, a new mark carries its detail",
         Submission({{kOne, "3", "1`2"}, {kThree, "2"}}, Rules, true),
         kEverything,
         TSubmitResult::Saved,
         {kept, "一班/0/" + day + "/3.0/1`2/42", "三班/0/" + day + "/2.0/-/42"},
         Rules},
        {"not rule by rule, posted details are ignored",
         Submission({{kTwo, "4", "9`9"}, {kOne, "3", "1`2"}}),
         kEverything,
         TSubmitResult::Saved,
         {kept, "一班/0/" + day + "/3.0/-/42"}},
        {"rule by rule in a category without rules, posted details are ignored",
         Submission({{kTwo, "5", "2`3"}}, kExercise, true),
         kEverything,
         TSubmitResult::Saved,
         {"二班/0/" + day + "/5.0/1`3/42"}},
        {"rule by rule, a detail that does not add up to the score", Submission({{kTwo, "5", "7`7"}}, Rules, true),
         kEverything, TSubmitResult::BadScore, unchanged, Rules},
        // Refused: nothing of the submission stays.
        {"category 0", Submission({{kOne, "7"}}, 0), kEverything, TSubmitResult::NoCategory, unchanged},
        {"negative category", Submission({{kOne, "7"}}, -2), kEverything, TSubmitResult::NoCategory,
         unchanged},
        {"not a whole number", Submission({{kOne, "7"}, {kTwo, ""}, {kThree, "8.5"}}), kEverything,
         TSubmitResult::BadScore, unchanged},
        {"letters", Submission({{kOne, "7"}, {kThree, "8a"}}), kEverything, TSubmitResult::BadScore,
         unchanged},
        {"unknown class", Submission({{kOne, "7"}, {kTwo, ""}, {kMissing, "8"}}), kEverything,
         TSubmitResult::UnknownClass, unchanged},
        {"a score that is no number before the class is looked up", Submission({{kMissing, "x"}}), kEverything,
         TSubmitResult::BadScore, unchanged},
        {"unreadable class", Submission({{kOne, "7"}, {kUnreadable, "8"}}), kEverything,
         TSubmitResult::UnknownClass, unchanged},
        // Refused by the scorer's rights.
        {"category not allowed", Submission({{kOne, "7"}}), kNotThisCategory,
         TSubmitResult::CategoryNotAllowed, unchanged},
        {"other categories stay allowed",
         Submission({{kOne, "7"}}, kDiscipline, false, 1),
         kNotThisCategory,
         TSubmitResult::Saved,
         {kept, "一班/1/" + day + "/7.0/-/42"}},
        {"no category before the category right", Submission({{kOne, "7"}}, 0), kNotThisCategory,
         TSubmitResult::NoCategory, unchanged},
        {"no category before the class list", Submission({{kOne, "7"}}, 0), kNoClasses,
         TSubmitResult::NoCategory, unchanged},
        {"class not allowed after allowed ones", Submission({{kOne, "7"}, {kTwo, ""}, {kThree, "8"}}),
         kGrade7Only, TSubmitResult::ClassNotAllowed, unchanged},
        {"class not allowed before it is looked up", Submission({{kMissing, "8"}}), kGrade7Only,
         TSubmitResult::ClassNotAllowed, unchanged},
        {"allowed classes are stored",
         Submission({{kOne, "7"}, {kTwo, ""}}),
         kGrade7Only,
         TSubmitResult::Saved,
         {"一班/0/" + day + "/7.0/-/42"}},
        {"empty class list", Submission({{kOne, "7"}, {kTwo, ""}}), kNoClasses, TSubmitResult::ClassNotAllowed,
         unchanged},
        {"empty class list, nothing posted", Submission({}), kNoClasses, TSubmitResult::ClassNotAllowed,
         unchanged},
    };
    // Refusals leave the marks unchanged. From the cases, the order is: a category of 0 or below,
    // then the category right and the empty class list, then, class by class, the score's form
    // (only whole numbers), the class right, and the class lookup. An empty class list refuses
    // even an empty submission.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        School.Execute("delete from Mark");
        // Each case starts from a cleared Mark table holding one mark for Classes[kTwo]: score 4,
        // detail "1`3", marker 0, in the case's category.
        School.AddMark(static_cast<int>(c.MarkCategory), kGrade7, Classes[kTwo], 0, 4, kDay, "1`3");
        // The scorer is user 42, so rows the submission writes show marker 42 while untouched rows
        // keep 0.
        EXPECT_EQ(Save(c.Submission, Scorer(c.Rights, 42)), c.Result);
        EXPECT_EQ(Marks(), c.Marks);
        // No transaction may stay open after a save, whether it was stored or refused.
        EXPECT_FALSE(School.Main().Connection().InTransaction());
    }
}

// The class right counts its calls. The category refusal must come before any class right is
// asked, so the count stays 0.
TEST_F(MarkSubmissionTest, RefusedCategoryAsksNoClassRight) {
    int asked = 0;
    TScorer scorer;
    scorer.MayScoreCategory = [](long long) { return false; };
    scorer.MayScoreClass = [&asked](long long) { return ++asked > 0; };
    EXPECT_EQ(Save(Submission({{kOne, "7"}, {kTwo, "8"}}), scorer), TSubmitResult::CategoryNotAllowed);
    EXPECT_EQ(asked, 0);
}

// Two marks of one class, day and period (nothing in the file prevents them): the older one is the
// class's mark, and once a submission has deleted it the other one is.
TEST_F(MarkSubmissionTest, OfTwoMarksOfAClassTheOlderIsChanged) {
    // Two marks of Classes[kOne] are stored, scores 5 then 6, and Marks() lists the lower MarkID
    // first.
    const std::string day = LocalDay(kDay);
    struct TCase {
        const char* Name;
        std::vector<std::vector<TPost>> Submissions;  // one after the other
        std::vector<std::string> Marks;
    } cases[] = {
        {"a new score", {{{kOne, "7"}}}, {"一班/0/" + day + "/7.0/-/42", "一班/0/" + day + "/6.0/-/0"}},
        {"cleared once", {{{kOne, ""}}}, {"一班/0/" + day + "/6.0/-/0"}},
        {"cleared twice", {{{kOne, ""}}, {{kOne, ""}}}, {}},
        {"cleared, then the other's score", {{{kOne, ""}}, {{kOne, "6"}}}, {"一班/0/" + day + "/6.0/-/0"}},
    };
    // A new score rewrites the older mark (5 becomes 7). Clearing deletes the older mark, and
    // clearing again deletes the remaining one. Posting 6 after one clear matches the remaining
    // mark, so nothing is written and its marker stays 0.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        School.Execute("delete from Mark");
        School.AddMark(kExercise, kGrade7, Classes[kOne], 0, 5, kDay);
        School.AddMark(kExercise, kGrade7, Classes[kOne], 0, 6, kDay);
        for (const std::vector<TPost>& posts : c.Submissions)
            EXPECT_EQ(Save(Submission(posts), Scorer(kEverything, 42)), TSubmitResult::Saved);
        EXPECT_EQ(Marks(), c.Marks);
    }
}

TEST_F(MarkSubmissionTest, NewMarksCarryTheDayAndTheEntryTime) {
    // The new mark's CreateDate equals the Julian number of local midnight of the posted day. Its
    // GradeID comes from the class: Classes[kThree] is in kGrade8.
    ASSERT_EQ(Save(Submission({{kThree, "3"}}), Scorer(kEverything, 7)), TSubmitResult::Saved);
    EXPECT_EQ(School.QueryText("select CreateDate from Mark"),
              School.QueryText("select julianday(datetime(\"2024-03-05\",\"localtime\"))"));
    EXPECT_EQ(School.QueryInt("select GradeID from Mark"), kGrade8);
    // Note must be null and Score stored as a real. MarkDateTime must lie within 0.01 day, about
    // 14 minutes, of now.
    EXPECT_EQ(School.QueryInt("select count(*) from Mark where Note is null and typeof(Score)='real' and "
                              "MarkDateTime>=julianday(datetime(\"now\",\"localtime\"))-0.01"),
              1);
}

// A submission whose deadline passes is rolled back whole; the one checked at every class and at the
// commit is the deadline, so one that has already passed stops it before its first write.
TEST_F(MarkSubmissionTest, DeadlineRollsBackAndThrows) {
    // A deadline of "now" has passed by the first class, so SaveMarks throws ESubmissionTimedOut.
    // The deletion of Classes[kTwo]'s mark never stays, and no transaction remains open. With a
    // deadline an hour ahead the same context saves, leaving that mark and the new one.
    School.AddMark(kExercise, kGrade7, Classes[kTwo], 0, 4, kDay);
    const std::vector<std::string> before = Marks();
    TSchoolContext school = Context();
    EXPECT_THROW((void)SaveMarks(school, Submission({{kOne, "7"}, {kTwo, ""}}), Scorer(kEverything, 42),
                                 TSubmitClock::now()),
                 ESubmissionTimedOut);
    EXPECT_EQ(Marks(), before);
    EXPECT_FALSE(School.Main().Connection().InTransaction());
    EXPECT_EQ(SaveMarks(school, Submission({{kOne, "7"}}), Scorer(kEverything, 42),
                        TSubmitClock::now() + std::chrono::hours(1)),
              TSubmitResult::Saved);
    EXPECT_EQ(Marks().size(), 2u);
}

TEST_F(MarkSubmissionTest, StorageErrorThrowsAndRollsBack) {
    // The trigger aborts any insert for Classes[kThree]. The insert for Classes[kOne] in the same
    // submission must be rolled back too, leaving the table empty, and the connection must accept
    // a later save.
    School.Execute("create trigger Refuse before insert on Mark when new.ClassID=" +
                   std::to_string(Classes[kThree]) + " begin select raise(abort,'refused'); end");
    EXPECT_THROW((void)Save(Submission({{kOne, "7"}, {kThree, "8"}})), ESQLite3);
    EXPECT_TRUE(Marks().empty());
    EXPECT_FALSE(School.Main().Connection().InTransaction());
    EXPECT_EQ(Save(Submission({{kOne, "7"}})), TSubmitResult::Saved) << "the connection is usable afterwards";
}

}  // namespace
}  // namespace orvanta
