#include "admin/document_grid.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace orvanta::console {

namespace {

const QColor kHeadingColour(0xDD, 0xE4, 0xFF);

}  // namespace

void FillDocumentGrid(QTableWidget& grid, const orvanta::TDocumentTable& table) {
    grid.clear();
    grid.clearSpans();
    grid.setRowCount(static_cast<int>(table.Rows.size()));
    grid.setColumnCount(static_cast<int>(table.ColumnCount()));
    grid.horizontalHeader()->setVisible(false);
    grid.verticalHeader()->setVisible(false);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 10);
    QFont bold = grid.font();
    bold.setBold(true);
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const std::vector<orvanta::TDocumentCell>& row = table.Rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            const orvanta::TDocumentCell& cell = row[c];
            if (cell.Covered) continue;
            auto* item = new QTableWidgetItem(QString::fromStdString(cell.Text));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (cell.Heading) {
                item->setBackground(kHeadingColour);
                item->setFont(bold);
            } else if (cell.Strong) {
                item->setFont(bold);
            }
            // Numbers and the heading row centred; the names down the left read from the left.
            const bool titleColumn = c < table.TitleColumns && r >= table.HeadingRows;
            item->setTextAlignment(titleColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            if (!cell.Note.empty()) item->setToolTip(QString::fromStdString(cell.Note));
            grid.setItem(static_cast<int>(r), static_cast<int>(c), item);
            if (cell.RowSpan > 1) grid.setSpan(static_cast<int>(r), static_cast<int>(c), cell.RowSpan, 1);
        }
    }
    grid.resizeColumnsToContents();
    // A row grows for its own lines of text; a title that spans rows fits in the rows it spans, and
    // sizing its first row to it would stretch that row alone.
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const auto& row = table.Rows[r];
        const bool ownLines = std::any_of(row.begin(), row.end(), [](const orvanta::TDocumentCell& cell) {
            return !cell.Covered && cell.RowSpan == 1 && cell.Text.find('\n') != std::string::npos;
        });
        const bool spans = std::any_of(row.begin(), row.end(), [](const orvanta::TDocumentCell& cell) {
            return !cell.Covered && cell.RowSpan > 1;
        });
        if (ownLines && !spans) grid.resizeRowToContents(static_cast<int>(r));
    }
}

}  // namespace orvanta::console
