#include "school/week_marks.h"

#include "base/text_helpers.h"
#include "school/mark_days.h"

namespace orvanta {

const std::vector<TMarkEntry>& TWeekMarks::Day(int classId, int day) const {
    static const std::vector<TMarkEntry> none;
    const auto found = ByClass.find(classId);
    if (found == ByClass.end() || day < 0 || static_cast<std::size_t>(day) >= found->second.size()) return none;
    return found->second[static_cast<std::size_t>(day)];
}

TWeekMarks ReadWeekMarks(TSQLite3DB& connection, int categoryId, int gradeId, const TDate& monday, int days) {
    // A mark belongs to the shown day D when the engine's date(CreateDate) equals date(D,"localtime");
    // the day numbers are compared here rather than by date() in the query, which would cost more than
    // the rest of the read.
    std::map<long long, int> dayIndex;
    for (int p = 0; p < days; ++p) dayIndex.emplace(DayNumber(LocalDayOf(monday.AddDays(p))), p);

    TWeekMarks marks;
    auto rows = connection.Query("select ClassID,Period,Score,CreateDate from Mark where CategoryID=" +
                                 std::to_string(categoryId) + " and GradeID=" + std::to_string(gradeId) + " and " +
                                 MarkDaysRange(monday, monday.AddDays(days - 1)) +
                                 " order by ClassID,Period,CreateDate;");
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
        const auto day = dayIndex.find(MarkDayNumber(rows->ReadFloat(3)));
        if (day == dayIndex.end()) continue;
        auto& cells = marks.ByClass[static_cast<int>(rows->ReadInteger(0))];
        if (cells.empty()) cells.resize(static_cast<std::size_t>(days));
        cells[static_cast<std::size_t>(day->second)].push_back({rows->ReadInteger(1), FloatToText(rows->ReadFloat(2))});
    }
    return marks;
}

}  // namespace orvanta
