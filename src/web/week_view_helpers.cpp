#include "web/week_view_helpers.h"

#include "base/text_helpers.h"

namespace orvanta {

std::optional<TDate> PostedDate(const TRequestParams& params, std::string_view name) {
    const std::string* value = params.Find(name);
    if (!value) return std::nullopt;
    return TDate::Parse(Trim(*value));
}

TDate PostedDateOrToday(const TRequestParams& params, std::string_view name) {
    return PostedDate(params, name).value_or(TDate::Today());
}

void ForEachDayMark(TSQLite3DB& db, int categoryId, int gradeId, const TDate& day,
                    const std::function<void(int classId, long long period, const std::string& score)>& mark) {
    auto rows = db.Query("select ClassID,Period,Score,CreateDate from Mark where CategoryID=" +
                         std::to_string(categoryId) + " and GradeID=" + std::to_string(gradeId) +
                         " and date(CreateDate)=" + SqlDay(day) + " order by ClassID,Period,CreateDate;");
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext())
        mark(static_cast<int>(rows->ReadInteger(0)), rows->ReadInteger(1), FloatToText(rows->ReadFloat(2)));
}

}  // namespace orvanta
