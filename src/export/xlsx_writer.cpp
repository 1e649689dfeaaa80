/*
 * Writes a TDocumentContent as an .xlsx workbook through libxlsxwriter. WriteXlsx gets a temporary
 * path from SaveThroughTemporary, and WriteWorkbook creates the workbook there with its scratch
 * files in the same folder. It then sets the document properties and builds one shared TFormats.
 * Each table then becomes a worksheet named by WorksheetNames and laid out by WriteTable, which
 * writes the title lines, the rows and the footer, then sets widths, frozen panes and print
 * settings. Nothing reaches the disk until workbook_close, so write failures surface there.
 */
#include "export/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "export/document_file.h"
#include "export/export_errors.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFont = "宋体";
constexpr double kFontSize = 12;
constexpr double kLineHeight = 16;  // points per line of 12 pt text
constexpr std::size_t kMaxSheetNameCharacters = 31;

// The formats every worksheet of a workbook shares; the workbook owns them.
struct TFormats {
    // One format per kind of text or cell. The pointers belong to the workbook and are valid only
    // until workbook_close.
    lxw_format* Title;
    lxw_format* Subtitle;
    lxw_format* Caption;
    lxw_format* Heading;
    lxw_format* Text;
    lxw_format* Number2;
    lxw_format* Number0;
    lxw_format* NumberAsIs;
    lxw_format* Footer;
};

// The base of every format: 宋体 at the given size, optionally bold, vertically centred.
lxw_format* Font(lxw_workbook* book, double size, bool bold) {
    lxw_format* format = workbook_add_format(book);
    format_set_font_name(format, kFont);
    format_set_font_size(format, size);
    if (bold) format_set_bold(format);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    return format;
}

// Table cells add centring, a thin border and wrapping. Wrapping lets texts with line breaks show
// on several lines.
lxw_format* Cell(lxw_workbook* book, bool bold) {
    lxw_format* format = Font(book, kFontSize, bold);
    format_set_align(format, LXW_ALIGN_CENTER);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_text_wrap(format);
    return format;
}

TFormats MakeFormats(lxw_workbook* book) {
    TFormats formats{};
    formats.Title = Font(book, 16, true);
    format_set_align(formats.Title, LXW_ALIGN_CENTER);
    formats.Subtitle = Font(book, kFontSize, false);
    format_set_align(formats.Subtitle, LXW_ALIGN_CENTER);
    formats.Caption = Font(book, kFontSize, true);
    formats.Heading = Cell(book, true);
    format_set_bg_color(formats.Heading, 0xDDE4FF);
    formats.Text = Cell(book, false);
    formats.Number2 = Cell(book, false);
    format_set_num_format(formats.Number2, "0.00");
    formats.Number0 = Cell(book, false);
    format_set_num_format(formats.Number0, "0");
    formats.NumberAsIs = Cell(book, false);
    format_set_num_format(formats.NumberAsIs, "General");
    formats.Footer = Font(book, kFontSize, false);
    format_set_align(formats.Footer, LXW_ALIGN_RIGHT);
    return formats;
}

// Heading wins over number. A number with 2 decimals shows as "0.00", one with 0 as "0", and any
// other count as General. For example, Decimals 1 shows the value as stored.
lxw_format* FormatOf(const TFormats& formats, const TDocumentCell& cell) {
    if (cell.Heading) return formats.Heading;
    if (!cell.Number) return formats.Text;
    return cell.Decimals == 2 ? formats.Number2 : cell.Decimals == 0 ? formats.Number0 : formats.NumberAsIs;
}

// "a\nb" gives 2, and an empty text gives 1.
std::size_t LineCount(const std::string& text) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A line over every column of the table (a single column needs no merge).
void WriteAcross(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t lastColumn, const std::string& text,
                 lxw_format* format) {
    if (lastColumn == 0)
        worksheet_write_string(sheet, row, 0, text.c_str(), format);
    else
        worksheet_merge_range(sheet, row, 0, row, lastColumn, text.c_str(), format);
}

void WriteTable(lxw_worksheet* sheet, const TDocumentContent& content, const TDocumentTable& table,
                const TFormats& formats) {
    // A table of zero columns still gets one, so columns - 1 cannot wrap around below zero.
    const std::size_t columns = std::max<std::size_t>(table.ColumnCount(), 1);
    const auto lastColumn = static_cast<lxw_col_t>(columns - 1);
    lxw_row_t row = 0;
    WriteAcross(sheet, row, lastColumn, content.Title, formats.Title);
    // The title row is 28 points high. row advances only after its height is set.
    worksheet_set_row(sheet, row++, 28, nullptr);
    if (!content.Subtitle.empty()) WriteAcross(sheet, row++, lastColumn, content.Subtitle, formats.Subtitle);
    if (!table.Caption.empty()) WriteAcross(sheet, row++, lastColumn, table.Caption, formats.Caption);

    // The first table row, used below for the frozen panes and the rows repeated on each page.
    const lxw_row_t first = row;
    // Display widths start at 4, so narrow or empty columns keep a minimum width.
    std::vector<std::size_t> widths(columns, 4);
    for (const std::vector<TDocumentCell>& cells : table.Rows) {
        std::size_t lines = 1;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const TDocumentCell& cell = cells[c];
            // Cells covered by a span are skipped, so the merge written for the spanning cell owns
            // them.
            if (cell.Covered) continue;
            const auto column = static_cast<lxw_col_t>(c);
            lxw_format* format = FormatOf(formats, cell);
            widths[c] = std::max(widths[c], DisplayWidth(cell.Text));
            // A row-spanning cell is written through the merge as its Text, even when it has a
            // Number.
            if (cell.RowSpan > 1)
                worksheet_merge_range(sheet, row, column, row + static_cast<lxw_row_t>(cell.RowSpan - 1),
                                      column, cell.Text.c_str(), format);
            else if (cell.Number)
                worksheet_write_number(sheet, row, column, *cell.Number, format);
            else if (cell.Text.empty())
                worksheet_write_blank(sheet, row, column, format);
            else
                worksheet_write_string(sheet, row, column, cell.Text.c_str(), format);
            if (!cell.Note.empty()) worksheet_write_comment(sheet, row, column, cell.Note.c_str());
            // Spanning cells do not raise the row height, since their text is spread over several
            // rows.
            if (cell.RowSpan <= 1) lines = std::max(lines, LineCount(cell.Text));
        }
        // For example, 3 lines give 16 × 3 + 4 = 52 points. One-line rows keep the default height.
        if (lines > 1) worksheet_set_row(sheet, row, kLineHeight * static_cast<double>(lines) + 4, nullptr);
        ++row;
    }
    // row + 1 leaves one empty row between the table and the footer.
    WriteAcross(sheet, row + 1, lastColumn, content.Footer, formats.Footer);

    double total = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        // A 12 pt character is about 1.2 widths of the default font's digit; a Chinese one counts 2.
        const double width = static_cast<double>(widths[c]) * 1.2 + 2;
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
        total += width;
    }
    const std::size_t titleColumns = std::min(table.TitleColumns, columns);
    // The split sits below the heading rows and right of the title columns. The title lines above
    // the table stay frozen too.
    worksheet_freeze_panes(sheet, first + static_cast<lxw_row_t>(table.HeadingRows),
                           static_cast<lxw_col_t>(titleColumns));

    // Printed on A4 as wide as the page, the heading rows and title columns on every page.
    worksheet_set_paper(sheet, 9);
    // The summed width decides the orientation: over 100 prints landscape. Fitting to 1 page wide
    // and 0 pages tall lets the height run over as many pages as needed.
    if (total > 100) worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    // Both repeats are guarded because HeadingRows - 1 or titleColumns - 1 would wrap around at
    // zero.
    if (table.HeadingRows > 0)
        worksheet_repeat_rows(sheet, first, first + static_cast<lxw_row_t>(table.HeadingRows - 1));
    if (titleColumns > 0) worksheet_repeat_columns(sheet, 0, static_cast<lxw_col_t>(titleColumns - 1));
}

// The first count characters (not bytes) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0, end = 0;
    for (; end < text.size(); ++end) {
        const auto c = static_cast<unsigned char>(text[end]);
        if ((c & 0xC0) != 0x80) {
            if (characters == count) break;
            ++characters;
        }
    }
    return text.substr(0, end);
}

void WriteWorkbook(const TDocumentContent& content, const fs::path& file, const fs::path& target) {
    // The library's scratch files go beside the temporary workbook, or into "." for a bare file
    // name. options.tmpdir points into scratch, which lives to the end of the function.
    std::string scratch = (file.has_parent_path() ? file.parent_path() : fs::path(".")).string();
    lxw_workbook_options options{};
    options.tmpdir = scratch.data();
    lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
    // Failures are reported against target, the path the reader chose, not the temporary file.
    if (!book) throw EDocumentWrite(target, ENOMEM);

    // The copies give the property struct writable char pointers, and they stay alive past
    // workbook_close.
    std::string title = content.Title, author = content.Author, subject = content.Subtitle;
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.author = author.data();
    properties.subject = subject.data();
    workbook_set_properties(book, &properties);

    const TFormats formats = MakeFormats(book);
    const std::vector<std::string> names = WorksheetNames(content);
    for (std::size_t t = 0; t < content.Tables.size(); ++t) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, names[t].c_str());
        // A worksheet the library does not return is skipped.
        if (sheet) WriteTable(sheet, content, content.Tables[t], formats);
    }
    // errno is cleared so a nonzero value afterwards comes from the close. With none, the
    // library's own message is the detail.
    errno = 0;
    const lxw_error result = workbook_close(book);  // frees the workbook whatever the result
    if (result != LXW_NO_ERROR) {
        const int error = errno;
        throw EDocumentWrite(target, error, error == 0 ? lxw_strerror(result) : std::string());
    }
}

}  // namespace

// Characters Excel forbids become "_", apostrophes are then trimmed from both ends, and an empty
// result becomes "Sheet<n>". The name is then cut to 31 characters. For example, "成绩:初一" becomes
// "成绩_初一", and a third table named "'" becomes "Sheet3".
std::vector<std::string> WorksheetNames(const TDocumentContent& content) {
    std::vector<std::string> names;
    for (std::size_t t = 0; t < content.Tables.size(); ++t) {
        std::string name = content.Tables[t].SheetName;
        for (char& c : name)
            if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
        while (!name.empty() && name.front() == '\'') name.erase(0, 1);
        while (!name.empty() && name.back() == '\'') name.pop_back();
        if (name.empty()) name = "Sheet" + std::to_string(t + 1);
        name = FirstCharacters(name, kMaxSheetNameCharacters);
        const auto taken = [&](const std::string& candidate) {
            return std::any_of(names.begin(), names.end(), [&](const std::string& used) {
                return EqualsIgnoringAsciiCase(used, candidate);
            });
        };
        std::string unique = name;
        // Only names already chosen are compared, without regard to ASCII case. For example,
        // "Data" then "data" gives "data(2)". The base is cut so base plus suffix stays within 31
        // characters, even when the suffix grows to "(10)".
        for (int n = 2; taken(unique); ++n) {
            const std::string suffix = "(" + std::to_string(n) + ")";
            unique = FirstCharacters(name, kMaxSheetNameCharacters - suffix.size()) + suffix;
        }
        names.push_back(unique);
    }
    return names;
}

void WriteXlsx(const TDocumentContent& content, const fs::path& path) {
    // WriteWorkbook gets both paths: it writes the temporary one and names path in its errors.
    SaveThroughTemporary(path, [&](const fs::path& temporary) { WriteWorkbook(content, temporary, path); });
}

}  // namespace orvanta
