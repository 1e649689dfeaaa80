// The weekly table as a sheet of numbers, the way the console's weekly overview shows it: one row per
// class, one column per school day; a whole-day category's cell holds the class's latest score of the
// day, a per-period category's the average of its period scores with the periods listed. Documents
// and the console render it.
#pragma once

#include <string>
#include <vector>

#include "base/layout_settings.h"
#include "school/weekly_table.h"

namespace orvanta {

// Thread-safety of the sheet's structs: plain values.
struct TWeekSheetCell {
    enum class TKind {
        Empty,     // no mark
        Score,     // a whole-day score
        Average,   // the average of period scores
        Withheld,  // the reader may not see this class's marks (shown as "*")
    };
    TKind Kind = TKind::Empty;
    double Value = 0;
    std::string Periods;  // Average: "1-95 3-90", each period, "-" and its score
};

struct TWeekSheet {
    std::string UnitName;
    std::string Title;                    // "初一 课间操 周评分表"
    std::string Subtitle;                 // "2023-2024学年 第1学期 第3周  2023-09-11 至 2023-09-15"
    std::vector<std::string> DayNames;    // 星期一 ...
    std::vector<std::string> DayDates;    // yyyy-MM-dd
    int ChosenDay = -1;                   // index of the table's date among the days, -1 for a weekend date
    std::vector<std::string> ClassNames;  // display names, one line
    std::vector<std::vector<TWeekSheetCell>> Cells;  // [class][day]
    TDate MadeOn;                                    // the no-date value for a sheet of no table

    [[nodiscard]] bool Built() const { return MadeOn != TDate(); }
};

// The sheet of a table ReadWeeklyTable returned. A table never read (no Monday) gives a sheet with no
// MadeOn date, which the writers refuse.
TWeekSheet MakeWeekSheet(const TWeeklyTable& table, const TLayoutSettings& layout, const TDate& today);

// The cell of one class and day for a category of that kind; marks as ReadWeeklyTable keeps them.
TWeekSheetCell WeekSheetCellOf(const std::vector<TMarkEntry>& marks, bool perPeriod, bool withheld);

}  // namespace orvanta
