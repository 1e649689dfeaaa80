// What a document shows, before it becomes a workbook, a word-processor file or a page: a title, a
// line under it, tables of text and number cells, and a footer line. The report and the weekly sheet
// are laid out here once, so that every format shows the same cells.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "school/statistics_report.h"
#include "school/week_sheet.h"

namespace orvanta {

// Thread-safety of the content's structs: plain values.
struct TDocumentCell {
    std::string Text;  // as shown (a number's shown form too); lines separated by '\n'
    // A number cell is written as a number; Decimals is the places it shows (-1: as many as it has).
    std::optional<double> Number;
    int Decimals = 2;
    int RowSpan = 1;       // above 1: one cell over this row and the ones below
    bool Covered = false;  // inside a cell of an earlier row that spans this one: nothing of its own
    bool Heading = false;  // a title row's or title column's cell
    bool Strong = false;   // set apart in bold where the format shows it (the sheet's chosen weekday)
    std::string Note;      // shown on demand (a spreadsheet comment): the period scores of an average
};

struct TDocumentTable {
    std::string SheetName;  // the worksheet's name in a workbook
    std::string Caption;    // a line above the table
    std::size_t HeadingRows = 1;
    // Columns at the left that name the row: kept in view in a workbook, repeated when a page must
    // split a wide table.
    std::size_t TitleColumns = 1;
    std::vector<std::vector<TDocumentCell>> Rows;  // every row has the same number of cells

    std::size_t ColumnCount() const { return Rows.empty() ? 0 : Rows.front().size(); }
};

struct TDocumentContent {
    std::string Title;     // the document's title and its first line
    std::string Subtitle;  // the line under the title
    std::string Author;    // the document's author property
    std::string Footer;    // the line after the tables
    TDate MadeOn;
    std::vector<TDocumentTable> Tables;
};

// The report as a summary table of every class (grade, class, the range average per category, the
// total and the rank) and one table per grade of the weekly averages (weeks and categories down,
// classes across, as the site's report). Throws ENoActiveDocument for a report never built.
TDocumentContent ReportContent(const TStatisticsReport& report);

// The weekly sheet as one table: classes down, school days across. Throws ENoActiveDocument for a
// sheet of no table.
TDocumentContent WeekSheetContent(const TWeekSheet& sheet);

// How wide a text shows in a fixed-pitch reading: 2 for a character outside ASCII (a Chinese one),
// 1 for an ASCII one; the widest line counts.
std::size_t DisplayWidth(std::string_view text);
// The same with the widths given: each ASCII character counts ascii, any other wide.
std::size_t LineWidth(std::string_view text, std::size_t ascii, std::size_t wide);

}  // namespace orvanta
