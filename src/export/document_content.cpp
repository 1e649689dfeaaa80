/*
 * Turns a built statistics report or weekly sheet into TDocumentContent: titles, a footer with the
 * day it was made, and tables of cells that every output format renders alike. Small helpers build
 * the cells: headings, number cells with their shown text, and covered cells under a row span.
 * Each table keeps every row as wide as its heading row by putting a covered cell wherever a
 * spanning cell above takes the place. LineWidth measures text for writers that size columns.
 */
#include "export/document_content.h"

#include <algorithm>
#include <cmath>

#include "base/text_helpers.h"
#include "export/export_errors.h"

namespace orvanta {

namespace {

TDocumentCell Heading(std::string text) {
    TDocumentCell cell;
    cell.Text = std::move(text);
    cell.Heading = true;
    return cell;
}

TDocumentCell NumberCell(double value, int decimals) {
    TDocumentCell cell;
    cell.Number = value;
    cell.Decimals = decimals;
    // Decimals picks the shown text. 2 goes through ReportNumberText, and 0 rounds to the nearest
    // integer, so a rank of 3.0 shows as "3". Any other value, such as the -1 of a score, goes
    // through FloatToText.
    cell.Text = decimals == 2   ? ReportNumberText(value)
                : decimals == 0 ? std::to_string(std::llround(value))
                                : FloatToText(value);
    return cell;
}

TDocumentCell CoveredCell() {
    TDocumentCell cell;
    cell.Covered = true;
    return cell;
}

std::string MadeOnLine(const TDate& day) { return "制表日期：" + day.Chinese(); }

// "第3周\n03-18至03-22": the year is in the range line above the table.
std::string WeekLabel(const TReportWeek& week) {
    // substr(5) drops the year and its dash from the ISO date, leaving month and day.
    return "第" + std::to_string(week.Number) + "周\n" + week.Monday.Iso().substr(5) + "至" +
           week.LastSchoolDay.Iso().substr(5);
}

TDocumentTable SummaryTable(const TStatisticsReport& report) {
    TDocumentTable table;
    table.SheetName = "总评";
    table.Caption = "各班总评（区间平均分、总分与名次）";
    table.TitleColumns = 2;
    std::vector<TDocumentCell> heading = {Heading("年级"), Heading("班级")};
    for (const TReportCategory& category : report.Categories) heading.push_back(Heading(category.Name));
    heading.push_back(Heading("总分"));
    heading.push_back(Heading("名次"));
    table.Rows.push_back(std::move(heading));
    for (const TStatisticsGrade& grade : report.Grades) {
        for (std::size_t k = 0; k < grade.Classes.size(); ++k) {
            const TStatisticsClass& item = grade.Classes[k];
            std::vector<TDocumentCell> row;
            // The grade's name cell spans all its class rows, and each later row puts a covered
            // cell in that column to keep the heading's cell count. Matching that count also needs
            // one range average per category.
            if (k == 0) {
                row.push_back(Heading(grade.Name));
                row.back().RowSpan = static_cast<int>(grade.Classes.size());
            } else {
                row.push_back(CoveredCell());
            }
            row.push_back(Heading(item.Name));
            for (double average : item.RangeAverages) row.push_back(NumberCell(average, 2));
            row.push_back(NumberCell(item.Total, 2));
            row.push_back(NumberCell(item.Rank, 0));
            table.Rows.push_back(std::move(row));
        }
    }
    return table;
}

TDocumentTable WeeklyTable(const TStatisticsReport& report, const TStatisticsGrade& grade) {
    TDocumentTable table;
    table.SheetName = grade.Name;
    table.Caption = grade.Name + " 每周平均分";
    table.TitleColumns = 2;
    std::vector<TDocumentCell> heading = {Heading("周次"), Heading("项目")};
    for (const TStatisticsClass& item : grade.Classes) heading.push_back(Heading(item.Name));
    table.Rows.push_back(std::move(heading));

    const std::size_t categoryCount = report.Categories.size();
    const bool totals = categoryCount > 1;
    // With more than one category, each week adds a 汇总 row after its categories. So 3 categories
    // give 4 rows per week and a week label spanning 4, while a single category gives 1 row and no
    // total.
    const int span = static_cast<int>(categoryCount + (totals ? 1 : 0));
    for (std::size_t w = 0; w < report.Weeks.size(); ++w) {
        for (std::size_t c = 0; c <= categoryCount; ++c) {
            // Past the last category only the total row remains, and only when there is one. With
            // no categories a week adds no rows at all.
            if (c == categoryCount && !totals) break;
            std::vector<TDocumentCell> row;
            if (c == 0) {
                row.push_back(Heading(WeekLabel(report.Weeks[w])));
                row.back().RowSpan = span;
            } else {
                row.push_back(CoveredCell());
            }
            row.push_back(Heading(c < categoryCount ? report.Categories[c].Name : "汇总"));
            for (const TStatisticsClass& item : grade.Classes)
                row.push_back(NumberCell(
                    c < categoryCount ? report.WeekAverage(item, w, c) : report.WeekTotal(item, w), 2));
            table.Rows.push_back(std::move(row));
        }
    }
    return table;
}

}  // namespace

TDocumentContent ReportContent(const TStatisticsReport& report) {
    // Checked first, before any field of the report is read.
    if (!report.Built()) throw ENoActiveDocument();
    TDocumentContent content;
    content.Title = report.UnitName + " " + kStatisticsTitle;
    for (const std::string& part : {report.TermTitle, report.GradeTitle, report.RangeText})
        if (!part.empty()) content.Subtitle += (content.Subtitle.empty() ? "" : "　") + part;
    content.Author = report.UnitName;
    content.Footer = MadeOnLine(report.MadeOn);
    content.MadeOn = report.MadeOn;
    content.Tables.push_back(SummaryTable(report));
    // The summary table comes first, then one weekly table per grade in the report's order.
    for (const TStatisticsGrade& grade : report.Grades) content.Tables.push_back(WeeklyTable(report, grade));
    return content;
}

TDocumentContent WeekSheetContent(const TWeekSheet& sheet) {
    if (!sheet.Built()) throw ENoActiveDocument();
    TDocumentContent content;
    content.Title = sheet.UnitName + " " + sheet.Title;
    content.Subtitle = sheet.Subtitle;
    content.Author = sheet.UnitName;
    content.Footer = MadeOnLine(sheet.MadeOn);
    content.MadeOn = sheet.MadeOn;

    TDocumentTable table;
    table.SheetName = "周评分表";
    std::vector<TDocumentCell> heading = {Heading("班级")};
    for (std::size_t day = 0; day < sheet.DayNames.size(); ++day)
        heading.push_back(Heading(sheet.DayNames[day] + "\n" + sheet.DayDates[day]));
    // ChosenDay counts school days from 0 and column 0 holds the class names, hence the +1. A
    // negative or too large day marks nothing.
    if (sheet.ChosenDay >= 0 && static_cast<std::size_t>(sheet.ChosenDay) + 1 < heading.size())
        heading[static_cast<std::size_t>(sheet.ChosenDay) + 1].Strong = true;
    table.Rows.push_back(std::move(heading));
    for (std::size_t r = 0; r < sheet.ClassNames.size(); ++r) {
        std::vector<TDocumentCell> row = {Heading(sheet.ClassNames[r])};
        for (const TWeekSheetCell& cell : sheet.Cells[r]) {
            switch (cell.Kind) {
                case TWeekSheetCell::TKind::Empty:
                    // An empty cell has no text and no number, but it still fills its column so
                    // the row stays as wide as the heading.
                    row.emplace_back();
                    break;
                case TWeekSheetCell::TKind::Withheld:
                    row.emplace_back().Text = "*";
                    break;
                case TWeekSheetCell::TKind::Score:
                    row.push_back(NumberCell(cell.Value, -1));
                    break;
                case TWeekSheetCell::TKind::Average:
                    row.push_back(NumberCell(cell.Value, 2));
                    // Periods becomes the note that a format may show on demand.
                    row.back().Note = cell.Periods;
                    break;
            }
        }
        // The same column is marked in each class row as in the heading.
        if (sheet.ChosenDay >= 0 && static_cast<std::size_t>(sheet.ChosenDay) + 1 < row.size())
            row[static_cast<std::size_t>(sheet.ChosenDay) + 1].Strong = true;
        table.Rows.push_back(std::move(row));
    }
    content.Tables.push_back(std::move(table));
    return content;
}

std::size_t DisplayWidth(std::string_view text) { return LineWidth(text, 1, 2); }

std::size_t LineWidth(std::string_view text, std::size_t ascii, std::size_t wide) {
    std::size_t widest = 0, line = 0;
    // With ascii 1 and wide 2, "第3周\n03-18至03-22" gives 5 for the first line and 12 for the
    // second, so the result is 12.
    for (unsigned char c : text) {
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if (c < 0x80) {
            line += ascii;
        } else if (c >= 0xC0) {
            line += wide;  // the lead byte of a character outside ASCII; its continuation bytes add nothing
        }
    }
    // The last line has no '\n' after it, so it is compared here.
    return std::max(widest, line);
}

}  // namespace orvanta
