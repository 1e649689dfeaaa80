#include "school/week_marks.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "base/text_helpers.h"
#include "school/mark_days.h"

namespace orvanta {

double AverageScore(const std::vector<TMarkEntry>& marks) {
    if (marks.empty()) return 0;
    double sum = 0;
    for (const TMarkEntry& mark : marks) {
        char* end = nullptr;
        const double value = std::strtod(mark.Score.c_str(), &end);
        sum += (!mark.Score.empty() && end && *end == '\0') ? value : 0;
    }
    return sum / static_cast<double>(marks.size());
}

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

    struct TRow {
        int ClassID;
        long long Period;
        double CreateDate;
        int Day;
        double Score;
    };
    std::vector<TRow> found;
    auto rows = connection.Query("select ClassID,Period,Score,CreateDate from Mark where CategoryID=" +
                                 std::to_string(categoryId) + " and GradeID=" + std::to_string(gradeId) + " and " +
                                 MarkDaysRange(monday, monday.AddDays(days - 1)) + ";");
    found.reserve(static_cast<std::size_t>(rows->RowCount()));
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
        const double createDate = rows->ReadFloat(3);
        const auto day = dayIndex.find(MarkDayNumber(createDate));
        if (day == dayIndex.end()) continue;
        found.push_back({static_cast<int>(rows->ReadInteger(0)), rows->ReadInteger(1), createDate, day->second,
                         rows->ReadFloat(2)});
    }
    // Sorted here rather than by the engine, whose sorter costs more than the whole read: class, period,
    // entry time (marks entered at the same moment keep the order the index gave them).
    std::stable_sort(found.begin(), found.end(), [](const TRow& a, const TRow& b) {
        return std::tie(a.ClassID, a.Period, a.CreateDate) < std::tie(b.ClassID, b.Period, b.CreateDate);
    });

    TWeekMarks marks;
    for (const TRow& row : found) {
        auto& cells = marks.ByClass[row.ClassID];
        if (cells.empty()) cells.resize(static_cast<std::size_t>(days));
        cells[static_cast<std::size_t>(row.Day)].push_back({row.Period, FloatToText(row.Score)});
    }
    return marks;
}

}  // namespace orvanta
