// Stores the scores posted from the class mark page or the app: one category, one date, one period
// and any number of class scores, all in one immediate transaction.
#include <exception>
#include <string>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "storage/orvanta_db.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

constexpr std::string_view kScorePrefix = "txtClassScore-";
constexpr std::string_view kDetailPrefix = "txtClassScoreDetail-";


}  // namespace

std::string TWebService::SaveClassMarks(int userId, const TRequestParams& params, bool /*app*/) {
    const long long category = params.IntValue("selCategory", 0);
    if (category < 1) return "801";
    const long long detailed = params.IntValue("CategoryDetailed", 0);
    const TDate date = TDate::Parse(params.Value("txtCreateDate")).value_or(TDate::Today());
    const std::string day = SqlDay(date);
    const std::string dayValue = "julianday(datetime(\"" + date.Iso() + "\",\"localtime\"))";
    const long long period = params.IntValue("selPeriod", 0);

    TDBOrvanta& db = *State_.MainDb;
    TSQLite3DB& connection = db.Connection();
    try {
        // The router already holds the connection lock; the transaction re-enters it.
        TLockedTransaction transaction(connection, TTransactionKind::Immediate);
        try {
            for (const auto& [name, value] : params.Items()) {
                if (name.find(kScorePrefix) == std::string::npos ||
                    name.find(kDetailPrefix) != std::string::npos)
                    continue;
                const long long classId = ToInt64(name.size() > kScorePrefix.size()
                                                      ? std::string_view(name).substr(kScorePrefix.size())
                                                      : std::string_view{},
                                                  0);
                const std::string id = std::to_string(classId);
                const long long gradeId =
                    connection.QueryInt64("select GradeID from Class where ClassID=" + id);
                if (gradeId < 1) {
                    transaction.Rollback();
                    return "804";
                }
                const std::string score = Trim(value);
                if (!score.empty() && !IsInteger(score)) {
                    transaction.Rollback();
                    return "805";
                }
                const std::string* detail = nullptr;
                if (detailed != 0) detail = params.Find(std::string(kDetailPrefix) + id);

                const long long markId = connection.QueryInt64(
                    "select MarkID from Mark where CategoryID=" + std::to_string(category) +
                    " and ClassID=" + id + " and Period=" + std::to_string(period) +
                    " and date(CreateDate)=" + day + " limit 1;");
                if (markId != 0) {
                    const std::string mark = std::to_string(markId);
                    if (score.empty()) {
                        connection.Execute("delete from Mark where MarkID=" + mark);
                    } else if (detailed != 0) {
                        auto stored =
                            connection.Query("select Score,ScoreDetail from Mark where MarkID=" + mark);
                        std::string storedScore, storedDetail;
                        if (stored->Rewind()) {
                            storedScore = stored->ReadText(0);
                            storedDetail = stored->ReadTextOrEmpty(1);
                        }
                        const std::string postedDetail = detail ? *detail : std::string();
                        if (score != storedScore || postedDetail != storedDetail) {
                            if (detail)
                                connection.Execute(
                                    "update Mark set Score=?,ScoreDetail=?,MarkerID=? where MarkID=?",
                                    {SqlInt(ToInt64(score)), TSqlParam(*detail), SqlInt(userId), SqlInt(markId)});
                            else
                                connection.Execute("update Mark set Score=?,MarkerID=? where MarkID=?",
                                                   {SqlInt(ToInt64(score)), SqlInt(userId), SqlInt(markId)});
                        }
                    } else {
                        if (score != connection.QueryText("select Score from Mark where MarkID=" + mark))
                            connection.Execute("update Mark set Score=?,MarkerID=? where MarkID=?",
                                               {SqlInt(ToInt64(score)), SqlInt(userId), SqlInt(markId)});
                    }
                } else if (!score.empty()) {
                    if (detail)
                        connection.Execute(
                            "insert into "
                            "Mark(CategoryID,GradeID,ClassID,Period,Score,ScoreDetail,Note,MarkerID,"
                            "CreateDate,MarkDateTime) values(?,?,?,?,?,?,?,?," +
                                dayValue + ",julianday(datetime(\"now\",\"localtime\")))",
                            {SqlInt(category), SqlInt(gradeId), SqlInt(classId), SqlInt(period), SqlInt(ToInt64(score)),
                             TSqlParam(*detail), TSqlParam(), SqlInt(userId)});
                    else
                        connection.Execute(
                            "insert into "
                            "Mark(CategoryID,GradeID,ClassID,Period,Score,Note,MarkerID,CreateDate,"
                            "MarkDateTime) values(?,?,?,?,?,?,?," +
                                dayValue + ",julianday(datetime(\"now\",\"localtime\")))",
                            {SqlInt(category), SqlInt(gradeId), SqlInt(classId), SqlInt(period), SqlInt(ToInt64(score)),
                             TSqlParam(), SqlInt(userId)});
                }
            }
            transaction.Commit();
            return "800";
        } catch (const std::exception& e) {
            db.LogAndRollBack(e, transaction);
            return "";
        }
    } catch (const std::exception& e) {  // the transaction could not begin
        db.LogError(e.what());
        return "";
    }
}

}  // namespace orvanta
