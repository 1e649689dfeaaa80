/*
 * Reads one category's marks for one day and indexes the first mark of each class. The SQL narrows
 * the rows by category, by optional period and by a day-number range. Each row's CreateDate is
 * then turned into a day number and compared with the asked day's.
 */
#include "school/category_day_marks.h"

#include "school/mark_days.h"

namespace orvanta {

std::vector<TDayMark> ReadCategoryDayMarks(TSQLite3DB& connection, long long categoryId,
                                           std::optional<long long> period, const TDate& day) {
    std::string sql = "select MarkID,ClassID,Score,ScoreDetail,CreateDate from Mark where CategoryID=?";
    TSqlParams params{SqlInt(categoryId)};
    if (period) {
        sql += " and Period=?";
        params.push_back(SqlInt(*period));
    }
    // The day test on the day numbers here rather than by date() in the query (see MarkDayNumber).
    sql += " and " + MarkDaysRange(day, day) + " order by MarkID;";
    const long long dayNumber = DayNumber(LocalDayOf(day));
    auto rows = connection.Query(sql, params);
    std::vector<TDayMark> marks;
    // RowCount is an upper bound here, because the day test below can drop rows.
    marks.reserve(static_cast<std::size_t>(rows->RowCount()));
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext())
        if (MarkDayNumber(rows->ReadFloat(4)) == dayNumber)
            marks.push_back({rows->ReadInteger(0), rows->ReadInteger(1), rows->ReadText(2), rows->ReadTextOrEmpty(3)});
    return marks;
}

std::unordered_map<long long, const TDayMark*> FirstMarkPerClass(const std::vector<TDayMark>& marks) {
    std::unordered_map<long long, const TDayMark*> first;
    // emplace keeps an existing entry, so with the marks in MarkID order the lowest MarkID of each
    // class wins; the pointers are valid only while marks is alive and unchanged.
    for (const TDayMark& mark : marks) first.emplace(mark.ClassID, &mark);
    return first;
}

}  // namespace orvanta
