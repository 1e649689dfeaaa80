#include "school/category_day_marks.h"

#include "school/mark_days.h"

namespace orvanta {

std::vector<TDayMark> ReadCategoryDayMarks(TSQLite3DB& connection, long long categoryId,
                                           std::optional<long long> period, const TDate& day) {
    std::string sql = "select MarkID,ClassID,Score,ScoreDetail from Mark where CategoryID=?";
    TSqlParams params{SqlInt(categoryId)};
    if (period) {
        sql += " and Period=?";
        params.push_back(SqlInt(*period));
    }
    sql += " and " + MarkDayCondition(day) + " order by MarkID;";
    auto rows = connection.Query(sql, params);
    std::vector<TDayMark> marks;
    marks.reserve(static_cast<std::size_t>(rows->RowCount()));
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext())
        marks.push_back(
            {rows->ReadInteger(0), rows->ReadInteger(1), rows->ReadText(2), rows->ReadTextOrEmpty(3)});
    return marks;
}

std::unordered_map<long long, const TDayMark*> FirstMarkPerClass(const std::vector<TDayMark>& marks) {
    std::unordered_map<long long, const TDayMark*> first;
    for (const TDayMark& mark : marks) first.emplace(mark.ClassID, &mark);
    return first;
}

}  // namespace orvanta
