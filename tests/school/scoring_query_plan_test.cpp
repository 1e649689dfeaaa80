// The scoring form, the app's screen, a submission and the duty round read the marks of a day through
// the Mark indexes, once per request: checked on the query plans of the statements they actually run.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <regex>
#include <string>
#include <vector>

#include "school/app_scoring.h"
#include "school/mark_submission.h"
#include "school/scoring_form.h"
#include "school/unscored_classes.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

// Grade that receives the four classes and all the generated marks.
constexpr int kGrade7 = 10;
constexpr int kExercise = 1;    // 课间操, scored per day
constexpr int kDiscipline = 7;  // 课堂纪律, scored per period

// Every statement run on the connection while it lives, with its bound values written in.
class TStatementLog {
public:
    // Registers Record as the statement trace callback, with this object as its context. A
    // connection has one such callback, so the destructor unregisters it, and the object cannot be
    // copied because the handle holds its address.
    explicit TStatementLog(TSQLite3DB& db) : Db_(db) {
        sqlite3_trace_v2(Db_.Handle(), SQLITE_TRACE_STMT, &TStatementLog::Record, this);
    }
    ~TStatementLog() { sqlite3_trace_v2(Db_.Handle(), 0, nullptr, nullptr); }
    TStatementLog(const TStatementLog&) = delete;
    TStatementLog& operator=(const TStatementLog&) = delete;

    // The statements that read or change Mark rows (inserts need no plan).
    std::vector<std::string> MarkStatements() const { return Matching(R"(\b(from|update)\s+Mark\b)"); }
    // Anchored at the start, so only statements that are themselves selects count, whatever they
    // join.
    std::vector<std::string> MarkReads() const { return Matching(R"(^\s*select\b.*\bfrom\s+Mark\b)"); }
    std::vector<std::string> ClassReads() const { return Matching(R"(^\s*select\b.*\bfrom\s+Class\b)"); }

private:
    // For a statement event, SQLite passes the unexpanded text. Statements run inside triggers
    // arrive as text starting with "--" and are skipped. The expanded text has the bound values
    // written in, so it can be replayed under EXPLAIN QUERY PLAN. It falls back to the raw text
    // when expansion returns null, and SQLite's copy is freed with sqlite3_free.
    static int Record(unsigned, void* self, void* statement, void* text) {
        const char* sql = static_cast<const char*>(text);
        if (sql && sql[0] == '-' && sql[1] == '-') return 0;  // a trigger's own statements
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        static_cast<TStatementLog*>(self)->Statements_.push_back(expanded ? expanded : sql ? sql : "");
        sqlite3_free(expanded);
        return 0;
    }
    std::vector<std::string> Matching(const char* pattern) const {
        const std::regex expression(pattern, std::regex::icase);
        std::vector<std::string> found;
        for (const std::string& statement : Statements_)
            if (std::regex_search(statement, expression)) found.push_back(statement);
        return found;
    }

    TSQLite3DB& Db_;
    std::vector<std::string> Statements_;
};

class ScoringQueryPlanTest : public ::testing::Test {
protected:
    // Four classes numbered 1 to 4. The recursive query adds 2001 rows for i from 0 to 2000. Odd i
    // is 课间操 and even i is 课堂纪律; the class is Classes[0] plus i%4, the period is i%3 and the score
    // is 3. Integer division i/4 gives four marks a day from 2021-01-01, about 500 days in all.
    // Two real marks on 2024-03-05 follow.
    ScoringQueryPlanTest() {
        for (int n = 1; n <= 4; ++n) Classes.push_back(School.AddClass(kGrade7, n, "班" + std::to_string(n)));
        // Earlier years of marks, so that a plan has something to skip.
        School.Execute(
            "with recursive n(i) as (select 0 union all select i+1 from n where i<2000) "
            "insert into Mark(CategoryID,GradeID,ClassID,Period,Score,MarkerID,CreateDate,MarkDateTime) "
            "select case when i%2 then " +
            std::to_string(kExercise) + " else " + std::to_string(kDiscipline) + " end," +
            std::to_string(kGrade7) + "," + std::to_string(Classes[0]) +
            "+i%4,i%3,3,0,julianday('2021-01-01')+i/4,0 from n");
        School.AddMark(kExercise, kGrade7, Classes[0], 0, 4, "2024-03-05");
        School.AddMark(kExercise, kGrade7, Classes[1], 0, 4, "2024-03-05");
        School.ReloadLists();
    }

    TSchoolContext Context() { return {School.Main(), School.State().Lists, School.State().Layout}; }

    // The plan lines of a statement.
    std::vector<std::string> PlanOf(const std::string& statement) {
        std::vector<std::string> lines;
        auto plan = School.Main().Connection().Query("EXPLAIN QUERY PLAN " + statement);
        for (plan->Rewind(); !plan->AtEnd(); plan->MoveNext()) lines.push_back(plan->ReadText(3));
        return lines;
    }

    // Every Mark statement searches an index, and a read of a day's marks ranges over CreateDate within
    // one category instead of walking all of that category's years.
    void ExpectIndexedMarkStatements(const TStatementLog& log) {
        const std::vector<std::string> statements = log.MarkStatements();
        EXPECT_FALSE(statements.empty());
        for (const std::string& statement : statements) {
            SCOPED_TRACE(statement);
            std::string plan;
            for (const std::string& line : PlanOf(statement)) plan += line + "\n";
            // The optional "TABLE " covers both wordings SQLite has used for plan lines. A select
            // must narrow on CategoryID equality and a two-sided CreateDate range. Any other Mark
            // statement must address its row through the rowid.
            EXPECT_FALSE(std::regex_search(plan, std::regex(R"(SCAN (TABLE )?Mark\b)"))) << plan;
            if (std::regex_search(statement, std::regex(R"(^\s*select)", std::regex::icase)))
                EXPECT_TRUE(std::regex_search(
                    plan, std::regex(R"(SEARCH (TABLE )?Mark USING INDEX IX_Mark_CategoryID_CreateDate )"
                                     R"(\(CategoryID=\? AND CreateDate>\? AND CreateDate<\?\))")))
                    << plan;
            else
                EXPECT_NE(plan.find("USING INTEGER PRIMARY KEY"), std::string::npos) << plan;
        }
    }

    test::TSchoolFixture School;
    std::vector<int> Classes;
};

TEST_F(ScoringQueryPlanTest, FormReadsTheDayThroughTheIndexWithOneClassQuery) {
    // One per-day and one per-period category. Neither may add Mark reads or per-grade Class
    // queries.
    for (const auto& [category, period] : {std::pair{kExercise, 0}, std::pair{kDiscipline, 2}}) {
        SCOPED_TRACE(category);
        TSchoolContext school = Context();
        const TStatementLog log(School.Main().Connection());
        const TScoringForm form = ReadScoringForm(school, {}, category, TDate(2024, 3, 5), period);
        ASSERT_EQ(form.Grades.size(), 1u);
        EXPECT_EQ(log.MarkReads().size(), 1u);
        EXPECT_EQ(log.ClassReads().size(), 1u) << "one query for the classes of every grade";
        ExpectIndexedMarkStatements(log);
    }
}

TEST_F(ScoringQueryPlanTest, AppScreenReadsTheDayOnce) {
    TSchoolContext school = Context();
    const TStatementLog log(School.Main().Connection());
    const TAppScoring screen = ReadAppScoring(school, {}, kExercise, kGrade7, 0, TDate(2024, 3, 5));
    EXPECT_EQ(screen.Classes.at(0).Score, "4");
    EXPECT_EQ(log.MarkReads().size(), 1u);
    ExpectIndexedMarkStatements(log);
}

TEST_F(ScoringQueryPlanTest, SubmissionReadsTheDayOnceAndWritesByKey) {
    TMarkSubmission submission;
    submission.CategoryID = kExercise;
    submission.Day = TDate(2024, 3, 5);
    // An update, a delete and an insert.
    submission.Scores = {{Classes[0], "5", std::nullopt},
                         {Classes[1], "", std::nullopt},
                         {Classes[2], "2", std::nullopt}};
    TSchoolContext school = Context();
    const TStatementLog log(School.Main().Connection());
    ASSERT_EQ(SaveMarks(school, submission, {}), TSubmitResult::Saved);
    EXPECT_EQ(log.MarkReads().size(), 1u);
    EXPECT_EQ(log.MarkStatements().size(), 3u) << "the read, an update and a delete";
    EXPECT_EQ(log.ClassReads().size(), 1u) << "one query for the grades of every posted class";
    ExpectIndexedMarkStatements(log);
    // The grades of the posted classes must be looked up by primary key, not by scanning Class.
    for (const std::string& statement : log.ClassReads()) {
        SCOPED_TRACE(statement);
        std::string plan;
        for (const std::string& line : PlanOf(statement)) plan += line;
        EXPECT_NE(plan.find("USING INTEGER PRIMARY KEY"), std::string::npos) << plan;
    }
}

TEST_F(ScoringQueryPlanTest, UnscoredListReadsTheDayOnceWithItsMarkers) {
    // The school year makes 2024-03-05 fall inside its second term, which the test expects to
    // count as a school day.
    School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-19", "2024-07-10");
    const int admin = School.AddUser("admin", "管理员", 2);
    TSchoolContext school = Context();
    const TUserRights rights = ReadRights(school, admin);
    // Every category of the day, then one: the CreateDate index alone, or the category's with it.
    for (const auto& [category, index] :
         {std::pair{0, std::string(R"(IX_Mark_CreateDate \(CreateDate>\? AND CreateDate<\?\))")},
          std::pair{kExercise,
                    std::string(R"(IX_Mark_CategoryID_CreateDate \(CategoryID=\? AND CreateDate>\? AND CreateDate<\?\))")}}) {
        SCOPED_TRACE(category);
        const TStatementLog log(School.Main().Connection());
        const TUnscoredDay day = ReadUnscoredClasses(school, rights, {TDate(2024, 3, 5), category, 0, 0});
        ASSERT_TRUE(day.SchoolDay);
        EXPECT_EQ(day.Marks.size(), 2u);
        ASSERT_EQ(log.MarkReads().size(), 1u);
        EXPECT_EQ(log.ClassReads().size(), 0u) << "the classes come from the in-memory list";
        std::string plan;
        for (const std::string& line : PlanOf(log.MarkReads()[0])) plan += line + "\n";
        EXPECT_FALSE(std::regex_search(plan, std::regex(R"(SCAN (TABLE )?(Mark|User)\b)"))) << plan;
        EXPECT_TRUE(std::regex_search(plan, std::regex(R"(SEARCH (TABLE )?Mark USING INDEX )" + index))) << plan;
        // The markers' names come from User in the same read, joined by primary key.
        EXPECT_TRUE(std::regex_search(plan, std::regex(R"(SEARCH (TABLE )?User USING INTEGER PRIMARY KEY)"))) << plan;
    }
}

}  // namespace
}  // namespace orvanta
