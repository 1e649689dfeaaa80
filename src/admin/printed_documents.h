// The console's printed documents: a table laid out as HTML for QTextDocument, written to PDF (A4,
// landscape when the table is wide, the fonts embedded, page numbers) or sent to a printer.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace orvanta {
struct TWeeklyTable;
}

namespace orvanta::console {

// A titled table: the heading lines over it, the column titles, the rows (the first cell of each is
// its title), the footer under it.
// Thread-safety: a plain value.
struct TPrintedTable {
    QStringList Heading;
    QStringList ColumnTitles;
    std::vector<QStringList> Rows;
    QString Footer;
    int BoldColumn = -1;  // a column whose title and cells are bold (the chosen weekday)
};

// The overview's sheet as a printed table, headed by the unit, the category, the grade and the week.
TPrintedTable WeekSheetTable(const orvanta::TWeeklyTable& table, const QString& unitName, const QString& categoryName,
                             int boldColumn);

QString TableHtml(const TPrintedTable& table);
// More columns than fit an A4 page upright.
[[nodiscard]] bool NeedsLandscape(const TPrintedTable& table);

// Writes the PDF through a temporary file beside path that replaces path only when complete; false with
// the reason in error when it could not be written (nothing is left behind).
[[nodiscard]] bool WritePdf(const TPrintedTable& table, const QString& title, const QString& path, QString* error);

// The print dialog, then the document on the chosen printer; false when the operator cancelled.
bool PrintTable(const TPrintedTable& table, QWidget* parent);

}  // namespace orvanta::console
