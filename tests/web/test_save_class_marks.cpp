// Mark submission through the web service against a real school database.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "school_fixture.h"
#include "web/web_service.h"

namespace orvanta {
namespace {

constexpr int kGrade7 = 10;     // 初一
constexpr int kGrade8 = 11;     // 初二
// Category ids. MarkOf looks these up with period 0 for per-day scoring, while kDiscipline marks
// are stored under the posted selPeriod.
constexpr int kExercise = 1;    // 课间操, scored per day
constexpr int kDiscipline = 7;  // 课堂纪律, scored per period

using TPost = std::vector<std::pair<std::string, std::string>>;

// Pairs are added in the order given, so a test can send a detail field ahead of its score.
TRequestParams Params(const TPost& post) {
    TRequestParams params;
    for (const auto& [name, value] : post) params.Add(name, value);
    return params;
}

// The class id follows the dash. A suffix that is not a number, such as txtClassScore-x, is
// refused with 804.
std::string ScoreName(int classId) { return "txtClassScore-" + std::to_string(classId); }
std::string DetailName(int classId) { return "txtClassScoreDetail-" + std::to_string(classId); }

class SaveClassMarksTest : public ::testing::Test {
protected:
    SaveClassMarksTest() : Service(School.State(), "Default") {
        // Two classes in grade 7 and one in grade 8, so a test can check that GradeID comes from
        // the class.
        Class1 = School.AddClass(kGrade7, 1, "一班");
        Class2 = School.AddClass(kGrade7, 2, "二班");
        Class3 = School.AddClass(kGrade8, 1, "三班");
        // Both categories score from -1000 to 1000, so every score here is on their scale; the third
        // is scored by three rules of 0-9.
        const int wide = School.AddScheme("宽", 0, -1000, 1000, 1);
        School.Execute("update Category set ScoreSchemeID=" + std::to_string(wide) + " where CategoryID in (" +
                       std::to_string(kExercise) + "," + std::to_string(kDiscipline) + ")");
        Rules = School.AddCategory("卫生", wide, 8, true, false, true);
        const int rule = School.AddScheme("九分制", 0, 0, 9, 1);
        for (int n = 1; n <= 3; ++n) School.AddStandard(Rules, rule, "细则" + std::to_string(n), n);
        // ReloadLists runs after every scheme, category and standard change made above, so it has
        // to stay after the last of them.
        School.ReloadLists();
        Admin = School.AddUser("admin", "管理员", 2);
        Admin2 = School.AddUser("admin2", "教务", 2);
        A = "|" + std::to_string(Admin);
    }

    // Submits as the signed-in user userId, by default an administrator.
    std::string Save(const TPost& post, int userId = -1) {
        // A default argument cannot name the member Admin, so -1 stands for "use Admin".
        if (userId < 0) userId = Admin;
        return Service.SaveClassMarks(userId, Params(post), false);
    }
    long long MarkCount() { return School.QueryInt("select count(*) from Mark"); }
    // "score|detail|marker" of the one mark, or "none".
    std::string MarkOf(int category, int classId, int period, const std::string& day) {
        // CreateDate holds the Julian day of the local date, as the insert test checks. date()
        // turns it back into a local date, and the day goes through the same localtime shift, so
        // the two compare as calendar days.
        const std::string where = " from Mark where CategoryID=" + std::to_string(category) +
                                  " and ClassID=" + std::to_string(classId) +
                                  " and Period=" + std::to_string(period) + " and date(CreateDate)=date(\"" +
                                  day + "\",\"localtime\")";
        const long long n = School.QueryInt("select count(*)" + where);
        if (n == 0) return "none";
        // Reporting duplicates as text makes an assertion fail visibly instead of silently reading
        // one of the rows.
        if (n > 1) return "duplicates";
        // Score is stored as REAL, so 8 reads back as "8.0". ifnull shows a missing detail as the
        // word NULL.
        return School.QueryText("select Score||'|'||ifnull(ScoreDetail,'NULL')||'|'||MarkerID" + where);
    }

    test::TSchoolFixture School;
    TWebService Service;
    int Class1 = 0, Class2 = 0, Class3 = 0;
    int Admin = 0, Admin2 = 0;
    int Rules = 0;  // scored by three rules of 0-9
    std::string A;  // "|<Admin>", the marker column of MarkOf for the default scorer
};

TEST_F(SaveClassMarksTest, InvalidCategoryIsRefusedWithoutChanges) {
    // The arguments are category, grade, class, period, score and day. This existing mark shows
    // whether a refused post deleted or added anything.
    School.AddMark(kExercise, kGrade7, Class1, 0, 4, "2024-03-05");
    for (const std::optional<std::string>& category :
         {std::optional<std::string>("0"), std::optional<std::string>(), std::optional<std::string>("abc"),
          std::optional<std::string>("-2")}) {
        SCOPED_TRACE(category.value_or("(missing)"));
        // The empty Class1 score would delete and the Class2 score would insert. With a bad or
        // missing selCategory neither may happen: the reply is 801 and the count stays at 1.
        TPost post{{"txtCreateDate", "2024-03-05"}, {ScoreName(Class1), ""}, {ScoreName(Class2), "5"}};
        if (category) post.emplace_back("selCategory", *category);
        EXPECT_EQ(Save(post), "801");
        EXPECT_EQ(MarkCount(), 1);
        EXPECT_FALSE(School.Main().Connection().InTransaction());
    }
}

TEST_F(SaveClassMarksTest, PostWithoutScoresAnswers800) {
    // A post with only a detail field and no score field still answers 800 and writes nothing.
    EXPECT_EQ(Save({{"selCategory", "1"}, {"txtCreateDate", "2024-03-05"}, {DetailName(Class1), "1`2"}}),
              "800");
    EXPECT_EQ(MarkCount(), 0);
}

TEST_F(SaveClassMarksTest, NewScoresAreInsertedWithEveryColumn) {
    // The unpadded date is stored as 2024-03-05 and " 8 " is trimmed. The empty Class2 score has
    // nothing to delete. The posting user Admin2 becomes the marker.
    ASSERT_EQ(Save({{"selCategory", "1"},
                    {"txtCreateDate", "2024-3-5"},
                    {ScoreName(Class1), " 8 "},
                    {ScoreName(Class3), "-3"},
                    {ScoreName(Class2), ""}},
                   Admin2),
              "800");
    EXPECT_EQ(MarkCount(), 2);
    const std::string marker = "|" + std::to_string(Admin2);
    EXPECT_EQ(MarkOf(kExercise, Class1, 0, "2024-03-05"), "8.0|NULL" + marker);
    EXPECT_EQ(MarkOf(kExercise, Class3, 0, "2024-03-05"), "-3.0|NULL" + marker);
    EXPECT_EQ(MarkOf(kExercise, Class2, 0, "2024-03-05"), "none");
    // GradeID is not posted. It comes from the class, so Class3 gets kGrade8.
    EXPECT_EQ(School.QueryInt("select GradeID from Mark where ClassID=" + std::to_string(Class3)), kGrade8);
    // Both rows have a null Note and a REAL Score. MarkDateTime is a Julian day within 0.01 day,
    // about fourteen minutes, of the current local time.
    EXPECT_EQ(School.QueryInt("select count(*) from Mark where Note is null and typeof(Score)='real' and "
                              "MarkDateTime>=julianday(datetime(\"now\",\"localtime\"))-0.01"),
              2);
    EXPECT_EQ(School.QueryText("select CreateDate from Mark where ClassID=" + std::to_string(Class1)),
              School.QueryText("select julianday(datetime(\"2024-03-05\",\"localtime\"))"));
}

TEST_F(SaveClassMarksTest, ValidationFailureRollsBackTheWholeSubmission) {
    struct TCase {
        const char* Name;
        TPost Post;
        const char* Reply;
    } cases[] = {
        {"not a whole number", {{ScoreName(1), "7"}, {ScoreName(2), "8.5"}, {ScoreName(3), "9"}}, "805"},
        {"letters", {{ScoreName(1), "7"}, {ScoreName(2), "8a"}}, "805"},
        {"unknown class", {{ScoreName(1), "7"}, {ScoreName(999), "8"}, {ScoreName(3), "9"}}, "804"},
        {"class id not a number", {{ScoreName(1), "7"}, {"txtClassScore-x", "8"}}, "804"},
    };
    // Each case puts a valid score before the bad one. The reply, a count of 1 and the untouched
    // Class2 mark prove that the earlier write was rolled back. AddMark's default marker shows up
    // as 0.
    School.AddMark(kExercise, kGrade7, Class2, 0, 4, "2024-03-05");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPost post{{"selCategory", "1"}, {"txtCreateDate", "2024-03-05"}};
        post.insert(post.end(), c.Post.begin(), c.Post.end());
        EXPECT_EQ(Save(post), c.Reply);
        EXPECT_EQ(MarkCount(), 1);
        EXPECT_EQ(MarkOf(kExercise, Class2, 0, "2024-03-05"), "4.0|NULL|0");
        EXPECT_FALSE(School.Main().Connection().InTransaction());
    }
    // The connection is usable afterwards.
    EXPECT_EQ(Save({{"selCategory", "1"}, {"txtCreateDate", "2024-03-05"}, {ScoreName(Class1), "7"}}), "800");
    // A valid save after the refusals goes through, showing no transaction was left open.
    EXPECT_EQ(MarkCount(), 2);
}

TEST_F(SaveClassMarksTest, EmptyScoreDeletesTheMarkOfThatDayAndPeriodOnly) {
    School.AddMark(kExercise, kGrade7, Class1, 0, 4, "2024-03-05");
    School.AddMark(kExercise, kGrade7, Class1, 0, 5, "2024-03-06");
    School.AddMark(kExercise, kGrade7, Class1, 1, 6, "2024-03-05");
    School.AddMark(kExercise + 1, kGrade7, Class1, 0, 7, "2024-03-05");
    // The four marks differ by day, period or category, and only the first matches the post. A
    // score of only spaces counts as empty, so it deletes that one mark.
    EXPECT_EQ(Save({{"selCategory", "1"},
                    {"txtCreateDate", "2024-03-05"},
                    {ScoreName(Class1), "  "},
                    {ScoreName(Class2), ""}}),
              "800");
    EXPECT_EQ(MarkOf(kExercise, Class1, 0, "2024-03-05"), "none");
    // The other three marks remain. The empty Class2 score, which had no mark, creates none.
    EXPECT_EQ(MarkCount(), 3);
    EXPECT_EQ(MarkOf(kExercise, Class2, 0, "2024-03-05"), "none");
}

TEST_F(SaveClassMarksTest, UpdatesTouchOnlyWhatChanged) {
    // The mark has no detail and marker 5.
    const int mark = School.AddMark(kExercise, kGrade7, Class1, 0, 8, "2024-03-05", std::nullopt, 5);
    // MarkDateTime is set to a recognisable value so the next checks can see whether an update
    // rewrites it.
    School.Execute("update Mark set MarkDateTime=2400000.5 where MarkID=" + std::to_string(mark));
    const TPost base{{"selCategory", "1"}, {"txtCreateDate", "2024-03-05"}};

    TPost same = base;
    same.emplace_back(ScoreName(Class1), "8");
    EXPECT_EQ(Save(same, Admin2), "800");
    EXPECT_EQ(MarkOf(kExercise, Class1, 0, "2024-03-05"), "8.0|NULL|5") << "same score: marker kept";

    TPost changed = base;
    changed.emplace_back(ScoreName(Class1), "9");
    EXPECT_EQ(Save(changed, Admin2), "800");
    // A changed score rewrites Score and MarkerID, but MarkDateTime keeps the value set above.
    EXPECT_EQ(MarkOf(kExercise, Class1, 0, "2024-03-05"), "9.0|NULL|" + std::to_string(Admin2));
    EXPECT_EQ(School.QueryText("select MarkDateTime from Mark where MarkID=" + std::to_string(mark)),
              "2400000.5");
    EXPECT_EQ(MarkCount(), 1);
}

TEST_F(SaveClassMarksTest, DetailedCategoriesKeepOrReplaceTheDetail) {
    // The detail holds one value per rule, separated by backquotes, and a value may be empty, as
    // the middle one is here.
    const int mark = School.AddMark(Rules, kGrade7, Class1, 0, 8, "2024-03-05", "5``3", 5);
    const std::string category = std::to_string(Rules);
    const TPost base{{"selCategory", category}, {"CategoryDetailed", "1"}, {"txtCreateDate", "2024-03-05"}};

    TPost same = base;
    same.emplace_back(ScoreName(Class1), "8");
    same.emplace_back(DetailName(Class1), "5``3");
    EXPECT_EQ(Save(same, Admin), "800");
    EXPECT_EQ(MarkOf(Rules, Class1, 0, "2024-03-05"), "8.0|5``3|5") << "nothing changed, nothing written";

    TPost scoreOnly = base;
    scoreOnly.emplace_back(ScoreName(Class1), "9");
    const std::string second = "|" + std::to_string(Admin2);
    EXPECT_EQ(Save(scoreOnly, Admin2), "800");
    // With no detail field posted, the stored detail is kept while the score and marker change.
    EXPECT_EQ(MarkOf(Rules, Class1, 0, "2024-03-05"), "9.0|5``3" + second);

    const int third = School.AddUser("admin3", "校长", 2);

    TPost withDetail = base;
    withDetail.emplace_back(DetailName(Class1), "4`4`2");  // the detail may come before its score
    withDetail.emplace_back(ScoreName(Class1), "10");
    withDetail.emplace_back(ScoreName(Class2), "3");
    // A trailing empty rule value is accepted as it stands.
    withDetail.emplace_back(DetailName(Class2), "1`2`");
    EXPECT_EQ(Save(withDetail, third), "800");
    EXPECT_EQ(MarkOf(Rules, Class1, 0, "2024-03-05"), "10.0|4`4`2|" + std::to_string(third));
    EXPECT_EQ(MarkOf(Rules, Class2, 0, "2024-03-05"), "3.0|1`2`|" + std::to_string(third));

    // A detail is the rules' values and nothing else: any other text refuses the whole submission.
    TPost injected = base;
    injected.emplace_back(ScoreName(Class1), "1");
    injected.emplace_back(ScoreName(Class2), "3");
    injected.emplace_back(DetailName(Class2), "1`2`'\");--");
    // The bad detail refuses everything with 805. Class1's new score of 1 is not applied either,
    // so it stays at 10.
    EXPECT_EQ(Save(injected, third), "805");
    EXPECT_EQ(MarkOf(Rules, Class1, 0, "2024-03-05"), "10.0|4`4`2|" + std::to_string(third));

    // Without CategoryDetailed the detail field is ignored.
    TPost plain{{"selCategory", category},
                {"txtCreateDate", "2024-03-05"},
                {ScoreName(Class3), "2"},
                {DetailName(Class3), "1`1"}};
    EXPECT_EQ(Save(plain), "800");
    // Without CategoryDetailed, the posted detail is dropped and the mark is stored with a null
    // detail.
    EXPECT_EQ(MarkOf(Rules, Class3, 0, "2024-03-05"), "2.0|NULL" + A);
    // The three marks are Class1, Class2 and Class3 in the Rules category.
    EXPECT_EQ(MarkCount(), 3);
    (void)mark;
}

TEST_F(SaveClassMarksTest, PeriodsAreSeparateMarks) {
    // Scores are "1" plus the period, so 11, 12 and 12. The repeated period 2 updates its mark in
    // place instead of adding a second row.
    for (const char* period : {"1", "2", "2"}) {
        EXPECT_EQ(Save({{"selCategory", std::to_string(kDiscipline)},
                        {"selPeriod", period},
                        {"txtCreateDate", "2024-03-05"},
                        {ScoreName(Class1), std::string("1") + period}}),
                  "800");
    }
    // Without selPeriod the mark goes to period 0, separate from the per-period marks.
    EXPECT_EQ(Save({{"selCategory", "1"}, {"txtCreateDate", "2024-03-05"}, {ScoreName(Class1), "3"}}), "800");
    EXPECT_EQ(MarkOf(kDiscipline, Class1, 1, "2024-03-05"), "11.0|NULL" + A);
    EXPECT_EQ(MarkOf(kDiscipline, Class1, 2, "2024-03-05"), "12.0|NULL" + A);
    EXPECT_EQ(MarkOf(kExercise, Class1, 0, "2024-03-05"), "3.0|NULL" + A);
    EXPECT_EQ(MarkCount(), 3);
}

TEST_F(SaveClassMarksTest, InvalidOrMissingDateMeansToday) {
    const std::string today = School.QueryText("select date(\"now\",\"localtime\")");
    int score = 1;
    // An impossible date, a non-date word and a missing field all fall back to today. Each save
    // therefore updates the same mark: the count stays at 1 and the latest score wins.
    for (const std::optional<std::string>& date :
         {std::optional<std::string>("2024-13-45"), std::optional<std::string>("gestern"),
          std::optional<std::string>()}) {
        SCOPED_TRACE(date.value_or("(missing)"));
        TPost post{{"selCategory", "1"}, {ScoreName(Class1), std::to_string(score)}};
        if (date) post.emplace_back("txtCreateDate", *date);
        EXPECT_EQ(Save(post), "800");
        EXPECT_EQ(MarkOf(kExercise, Class1, 0, today), std::to_string(score) + ".0|NULL" + A);
        ++score;
    }
    EXPECT_EQ(MarkCount(), 1);
}

TEST_F(SaveClassMarksTest, StorageErrorAnswersEmptyAndRollsBack) {
    // The trigger aborts only the Class2 insert. Class1 comes first in the post and is written
    // first, so its row must be rolled back too, and the reply is empty.
    School.Execute("create trigger FailSecond before insert on Mark when new.ClassID=" +
                   std::to_string(Class2) + " begin select raise(abort,'refused'); end");
    EXPECT_EQ(Save({{"selCategory", "1"},
                    {"txtCreateDate", "2024-03-05"},
                    {ScoreName(Class1), "7"},
                    {ScoreName(Class2), "8"}}),
              "");
    EXPECT_EQ(MarkCount(), 0);
    EXPECT_FALSE(School.Main().Connection().InTransaction());
    std::string log;
    // The error text raised by the trigger must reach a file under the fixture's Log folder.
    for (const auto& entry : std::filesystem::directory_iterator(School.Folder() / "Log"))
        log += test::ReadFile(entry.path());
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
}

// Several request threads submit for their own classes and days while another builds the form;
// every mark must arrive exactly once with its own score.
TEST_F(SaveClassMarksTest, ConcurrentSubmissionsAreStoredExactlyOnce) {
    // Four threads of thirty days each give the 120 marks counted at the end.
    constexpr int kThreads = 4;
    constexpr int kSubmissions = 30;
    std::vector<int> classes;
    for (int t = 0; t < kThreads; ++t)
        classes.push_back(School.AddClass(kGrade7, 10 + t, "并发" + std::to_string(t)));

    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, and each thread writes only its own failures slot, keeping only
        // the first failure.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kSubmissions; ++k) {
                // Each thread posts its own class on the k-th day, so no two submissions touch the
                // same mark. The score t*100+k is unique; for example, thread 2 on day 5 posts
                // 205.
                const TDate day = TDate(2024, 3, 1).AddDays(k);
                const std::string reply = Save({{"selCategory", "1"},
                                                {"txtCreateDate", day.Iso()},
                                                {ScoreName(classes[t]), std::to_string(t * 100 + k)}});
                if (reply != "800" && failures[t].empty()) failures[t] = day.Iso() + ": " + reply;
            }
        });
    }
    // A reader builds the scoring form meanwhile; its read transaction must never meet theirs.
    std::string readerFailure;
    std::thread reader([&] {
        for (int k = 0; k < kSubmissions; ++k) {
            const std::string page =
                Service.BuildClassMarkPage(Admin, kExercise, TDate(2024, 3, 1).AddDays(k).Iso(), 0);
            // A page without score fields counts as a failure, and its first 200 characters are
            // kept for the message.
            if (page.find("txtClassScore-") == std::string::npos && readerFailure.empty())
                readerFailure = page.substr(0, 200);
        }
    });
    // Every thread is joined before any assertion reads failures, readerFailure or the database.
    for (auto& thread : threads) thread.join();
    reader.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
    EXPECT_EQ(readerFailure, "");

    EXPECT_EQ(MarkCount(), kThreads * kSubmissions);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kSubmissions; ++k) {
            const TDate day = TDate(2024, 3, 1).AddDays(k);
            ASSERT_EQ(MarkOf(kExercise, classes[t], 0, day.Iso()), std::to_string(t * 100 + k) + ".0|NULL" + A)
                << "thread " << t << ", " << day.Iso();
        }
    }
}

}  // namespace
}  // namespace orvanta
