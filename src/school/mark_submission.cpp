#include "school/mark_submission.h"

#include <string>
#include <unordered_map>

#include "base/text_helpers.h"
#include "school/category_day_marks.h"
#include "school/posted_number.h"
#include "school/submission_check.h"

namespace orvanta {

namespace {

// The grade of every posted class that exists, in one read; a class missing from the map does not
// exist. Inactive classes are there too: they may still be scored.
std::unordered_map<long long, long long> GradesOfClasses(TSQLite3DB& connection,
                                                         const std::vector<TPostedScore>& scores) {
    std::unordered_map<long long, long long> grades;
    if (scores.empty()) return grades;
    std::string sql = "select ClassID,GradeID from Class where ClassID in (";
    TSqlParams ids;
    ids.reserve(scores.size());
    for (const TPostedScore& posted : scores) {
        sql += ids.empty() ? "?" : ",?";
        ids.push_back(SqlInt(posted.ClassID));
    }
    auto rows = connection.Query(sql + ")", ids);
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) grades[rows->ReadInteger(0)] = rows->ReadInteger(1);
    return grades;
}

// The text a whole-number score reads back as from its REAL column, the way the day's marks were read.
std::string StoredScoreText(long long score) { return FloatToText(static_cast<double>(score)); }

void CheckDeadline(TSubmitClock::time_point deadline, std::size_t done, std::size_t total) {
    if (TSubmitClock::now() < deadline) return;
    throw ESubmissionTimedOut("评分提交超过时限，已回滚（" + std::to_string(done) + "/" + std::to_string(total) +
                              " 个班级已处理）");
}

}  // namespace

TSubmitResult SaveMarks(TSchoolContext& school, const TMarkSubmission& submission, const TScorer& scorer,
                        TSubmitClock::time_point deadline) {
    if (const auto refusal = CheckSubmission(school, submission)) return *refusal;
    if (scorer.ClassListEmpty) return TSubmitResult::ClassNotAllowed;
    if (!scorer.AllowsCategory(submission.CategoryID)) return TSubmitResult::CategoryNotAllowed;
    for (const TPostedScore& posted : submission.Scores)
        if (!scorer.AllowsClass(posted.ClassID)) return TSubmitResult::ClassNotAllowed;
    const bool detailed =
        submission.Detailed && HasScoreStandards(*school.Categories, *school.ScoreStandards,
                                                 static_cast<int>(submission.CategoryID));

    TSQLite3DB& connection = school.Db.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    const std::unordered_map<long long, long long> grades = GradesOfClasses(connection, submission.Scores);
    for (const TPostedScore& posted : submission.Scores)
        if (!grades.contains(posted.ClassID)) return TSubmitResult::UnknownClass;  // the transaction rolls back

    // A class may hold several marks of the category, day and period (nothing in the file prevents
    // it); the first, lowest MarkID, is the one every reader shows and the one a score changes.
    const std::vector<TDayMark> marks =
        ReadCategoryDayMarks(connection, submission.CategoryID, submission.Period, submission.Day);
    const std::unordered_map<long long, const TDayMark*> stored = FirstMarkPerClass(marks);

    const std::string dayValue = "julianday(datetime(\"" + submission.Day.Iso() + "\",\"localtime\"))";
    const std::string entryTime = "julianday(datetime(\"now\",\"localtime\"))";
    const TSqlParam category = SqlInt(submission.CategoryID);
    const TSqlParam period = SqlInt(submission.Period);
    const TSqlParam marker = SqlInt(scorer.UserID);

    std::size_t done = 0;
    for (const TPostedScore& posted : submission.Scores) {
        CheckDeadline(deadline, done++, submission.Scores.size());
        const TPostedNumber score = ReadPostedNumber(posted.Score);  // checked: a number or blank
        const std::string* detail = detailed && posted.Detail ? &*posted.Detail : nullptr;
        const TSqlParam value = SqlInt(score.Value);

        if (const auto found = stored.find(posted.ClassID); found != stored.end()) {
            const TDayMark& mark = *found->second;
            const TSqlParam markId = SqlInt(mark.MarkID);
            if (!score.IsNumber()) {
                connection.Execute("delete from Mark where MarkID=?", {markId});
                continue;
            }
            // Scoring rule by rule, a detail left out counts as an empty one, but is not written.
            const bool changed = StoredScoreText(score.Value) != mark.Score ||
                                 (detailed && (detail ? *detail : "") != mark.Detail);
            if (!changed) continue;
            if (detail)
                connection.Execute("update Mark set Score=?,ScoreDetail=?,MarkerID=? where MarkID=?",
                                   {value, TSqlParam(*detail), marker, markId});
            else
                connection.Execute("update Mark set Score=?,MarkerID=? where MarkID=?", {value, marker, markId});
        } else if (score.IsNumber()) {
            const TSqlParam classId = SqlInt(posted.ClassID);
            const TSqlParam grade = SqlInt(grades.at(posted.ClassID));
            if (detail)
                connection.Execute(
                    "insert into "
                    "Mark(CategoryID,GradeID,ClassID,Period,Score,ScoreDetail,Note,MarkerID,CreateDate,"
                    "MarkDateTime) values(?,?,?,?,?,?,?,?," +
                        dayValue + "," + entryTime + ")",
                    {category, grade, classId, period, value, TSqlParam(*detail), TSqlParam(), marker});
            else
                connection.Execute(
                    "insert into "
                    "Mark(CategoryID,GradeID,ClassID,Period,Score,Note,MarkerID,CreateDate,MarkDateTime) "
                    "values(?,?,?,?,?,?,?," +
                        dayValue + "," + entryTime + ")",
                    {category, grade, classId, period, value, TSqlParam(), marker});
        }
    }
    CheckDeadline(deadline, done, submission.Scores.size());
    transaction.Commit();
    return TSubmitResult::Saved;
}

}  // namespace orvanta
