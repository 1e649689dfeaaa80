/*
 * Turns a weekly table into display cells: MakeWeekSheet builds the titles, day headers and class
 * names, then asks WeekSheetCellOf for each class and day. A withheld class, a day without marks,
 * a whole-day score and a per-period average each become their own cell kind. The sheet counts as
 * built only once MadeOn is set at the end.
 */
#include "school/week_sheet.h"

#include "base/text_helpers.h"

namespace orvanta {

TWeekSheetCell WeekSheetCellOf(const std::vector<TMarkEntry>& marks, bool perPeriod, bool withheld) {
    TWeekSheetCell cell;
    // Checked before the marks, so a withheld class hides even its days without marks.
    if (withheld) {
        cell.Kind = TWeekSheetCell::TKind::Withheld;
        return cell;
    }
    if (marks.empty()) return cell;
    if (!perPeriod) {
        // The marks come in entry order: a corrected score is entered after the one it corrects.
        cell.Kind = TWeekSheetCell::TKind::Score;
        cell.Value = AverageScore({marks.back()});
        return cell;
    }
    for (const TMarkEntry& mark : marks) {
        if (!cell.Periods.empty()) cell.Periods += ' ';
        // Marks {1,"95"} and {3,"90"} give "1-95 3-90" and an average of 92.5.
        cell.Periods += std::to_string(mark.Period) + "-" + mark.Score;
    }
    cell.Kind = TWeekSheetCell::TKind::Average;
    cell.Value = AverageScore(marks);
    return cell;
}

TWeekSheet MakeWeekSheet(const TWeeklyTable& table, const TLayoutSettings& layout, const TDate& today) {
    TWeekSheet sheet;
    // Returning before MadeOn is set leaves Built() false.
    if (table.Monday == TDate()) return sheet;
    sheet.UnitName = layout.UnitName;
    std::string category;
    for (const TCategoryChoice& choice : table.Categories)
        if (choice.CategoryID == table.CategoryID) category = choice.Name;
    sheet.Title = table.GradeName + " " + category + " 周评分表";
    const TDate last = table.Monday.AddDays(table.DayCount - 1);
    if (table.Term.TermNumber != 0) {
        sheet.Subtitle = table.Term.Name + " 第" + std::to_string(table.Term.TermNumber) + "学期";
        if (table.ChosenWeek > 0) sheet.Subtitle += " 第" + std::to_string(table.ChosenWeek) + "周";
        sheet.Subtitle += "  ";
    }
    sheet.Subtitle += table.Monday.Iso() + " 至 " + last.Iso();
    for (int day = 0; day < table.DayCount; ++day) {
        sheet.DayNames.push_back(DayNames[static_cast<std::size_t>(day % 7)]);
        sheet.DayDates.push_back(table.Monday.AddDays(day).Iso());
    }
    const int weekday = table.Date.IsoWeekday() - 1;
    // IsoWeekday counts Monday as 1, so a Saturday gives 5, which in a five-day week is past the
    // last index and becomes -1.
    sheet.ChosenDay = weekday < table.DayCount ? weekday : -1;
    for (const TWeeklyTableRow& row : table.Rows) {
        std::string name = ClassDisplayName({}, layout.ClassNameStyle, 0, table.GradeName,
                                            std::to_string(row.NO), false, row.Name);
        ReplaceAllInPlace(name, "\r\n", " ");
        sheet.ClassNames.push_back(std::move(name));
        std::vector<TWeekSheetCell> cells;
        for (const std::vector<TMarkEntry>& marks : row.Days)
            cells.push_back(WeekSheetCellOf(marks, table.PerPeriod, row.Masked));
        sheet.Cells.push_back(std::move(cells));
    }
    sheet.MadeOn = today;
    return sheet;
}

}  // namespace orvanta
