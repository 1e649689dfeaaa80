#include "school/mark_submission.h"

#include <deque>
#include <unordered_map>

#include "base/text_helpers.h"
#include "school/category_day_marks.h"

namespace orvanta {

namespace {

// 0 for a class that does not exist. Inactive classes may still be scored.
long long GradeOfClass(TSQLite3DB& connection, long long classId) {
    auto row = connection.Query("select GradeID from Class where ClassID=?", {SqlInt(classId)});
    return row->Rewind() ? row->ReadInteger(0) : 0;
}

// The text a whole-number score reads back as from its REAL column, the way the day's marks were read.
std::string StoredScoreText(const std::string& score) {
    return FloatToText(static_cast<double>(ToInt64(score)));
}

}  // namespace

TSubmitResult SaveMarks(TSchoolContext& school, const TMarkSubmission& submission, const TScorer& scorer) {
    if (submission.CategoryID < 1) return TSubmitResult::NoCategory;
    if (scorer.ClassListEmpty) return TSubmitResult::NothingAllowed;
    if (!scorer.AllowsCategory(submission.CategoryID)) return TSubmitResult::CategoryNotAllowed;

    TSQLite3DB& connection = school.Db.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);

    // Each class's marks of the category, day and period, lowest MarkID first, read once and then kept
    // up to date as this submission changes them. Nothing keeps a class from holding two; the first
    // is the one a score changes, and once it is deleted the next one is.
    std::unordered_map<long long, std::deque<TDayMark>> stored;
    for (TDayMark& mark :
         ReadCategoryDayMarks(connection, submission.CategoryID, submission.Period, submission.Day))
        stored[mark.ClassID].push_back(std::move(mark));

    const std::string dayValue = "julianday(datetime(\"" + submission.Day.Iso() + "\",\"localtime\"))";
    const std::string entryTime = "julianday(datetime(\"now\",\"localtime\"))";
    const TSqlParam category = SqlInt(submission.CategoryID);
    const TSqlParam period = SqlInt(submission.Period);
    const TSqlParam marker = SqlInt(scorer.UserID);
    auto refuse = [&transaction](TSubmitResult result) {
        transaction.Rollback();
        return result;
    };

    for (const TPostedScore& posted : submission.Scores) {
        if (!scorer.AllowsClass(posted.ClassID)) return refuse(TSubmitResult::ClassNotAllowed);
        const long long gradeId = GradeOfClass(connection, posted.ClassID);
        if (gradeId < 1) return refuse(TSubmitResult::UnknownClass);
        const std::string score = Trim(posted.Score);
        if (!score.empty() && !IsInteger(score)) return refuse(TSubmitResult::BadScore);
        const std::string* detail = submission.Detailed && posted.Detail ? &*posted.Detail : nullptr;
        const TSqlParam value = SqlInt(ToInt64(score));

        std::deque<TDayMark>& marks = stored[posted.ClassID];
        if (!marks.empty()) {
            TDayMark& mark = marks.front();
            const TSqlParam markId = SqlInt(mark.MarkID);
            if (score.empty()) {
                connection.Execute("delete from Mark where MarkID=?", {markId});
                marks.pop_front();
                continue;
            }
            // Scoring rule by rule, a detail left out counts as an empty one, but is not written.
            const bool changed =
                score != mark.Score || (submission.Detailed && (detail ? *detail : "") != mark.Detail);
            if (!changed) continue;
            if (detail) {
                connection.Execute("update Mark set Score=?,ScoreDetail=?,MarkerID=? where MarkID=?",
                                   {value, TSqlParam(*detail), marker, markId});
                mark.Detail = *detail;
            } else {
                connection.Execute("update Mark set Score=?,MarkerID=? where MarkID=?",
                                   {value, marker, markId});
            }
            mark.Score = StoredScoreText(score);
        } else if (!score.empty()) {
            const TSqlParam classId = SqlInt(posted.ClassID);
            if (detail)
                connection.Execute(
                    "insert into "
                    "Mark(CategoryID,GradeID,ClassID,Period,Score,ScoreDetail,Note,MarkerID,CreateDate,"
                    "MarkDateTime) values(?,?,?,?,?,?,?,?," +
                        dayValue + "," + entryTime + ")",
                    {category, SqlInt(gradeId), classId, period, value, TSqlParam(*detail), TSqlParam(),
                     marker});
            else
                connection.Execute(
                    "insert into "
                    "Mark(CategoryID,GradeID,ClassID,Period,Score,Note,MarkerID,CreateDate,MarkDateTime) "
                    "values(?,?,?,?,?,?,?," +
                        dayValue + "," + entryTime + ")",
                    {category, SqlInt(gradeId), classId, period, value, TSqlParam(), marker});
            marks.push_back({connection.QueryInt64("select last_insert_rowid();"), posted.ClassID,
                             StoredScoreText(score), detail ? *detail : std::string()});
        }
    }
    transaction.Commit();
    return TSubmitResult::Saved;
}

}  // namespace orvanta
