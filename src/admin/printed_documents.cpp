/*
 * Turns a TDocumentContent into HTML and prints it or saves it as a PDF. DocumentHtml writes an
 * escaped title, an optional subtitle, one bordered table per TDocumentTable and an optional
 * footer, with TableHtml and CellHtml handling heading rows, row spans, covered cells and title
 * columns. Lay sets up both kinds of output alike: A4, landscape when any table is too wide, 15 mm
 * margins, a 10-point CJK font, and then the HTML. WritePdf renders in memory before it writes the
 * file, and PrintDocument asks through the print dialog first.
 */
#include "admin/printed_documents.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>

#include "base/durable_files.h"

namespace orvanta::console {

namespace {

// A table with more than 8 columns turns the page to landscape: 9 columns is landscape, exactly 8
// stays portrait.
constexpr std::size_t kUprightColumns = 8;

// Escaping comes first, so the inserted <br> tags stay markup while the text's own < and & are
// shown literally.
QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Heading cells become th with a light blue background and no wrapping. Title-column cells do not
// wrap, other cells are centred, and rowspan is written only for spans above 1.
QString CellHtml(const orvanta::TDocumentCell& cell, bool titleColumn) {
    QString text = Escaped(cell.Text);
    if (cell.Strong) text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
    QString attributes;
    if (cell.RowSpan > 1) attributes += QStringLiteral(" rowspan=\"%1\"").arg(cell.RowSpan);
    if (cell.Heading) {
        attributes += QStringLiteral(" bgcolor=\"#DDE4FF\" nowrap");
        return QStringLiteral("<th%1>%2</th>").arg(attributes, text);
    }
    attributes += titleColumn ? QStringLiteral(" nowrap") : QStringLiteral(" align=\"center\"");
    return QStringLiteral("<td%1>%2</td>").arg(attributes, text);
}

QString TableHtml(const orvanta::TDocumentTable& table) {
    QString html;
    if (!table.Caption.empty()) html += QStringLiteral("<p><b>%1</b></p>").arg(Escaped(table.Caption));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">");
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        // The heading rows repeat on every page the table runs over.
        if (r == 0 && table.HeadingRows > 0) html += QStringLiteral("<thead>");
        html += QStringLiteral("<tr>");
        const std::vector<orvanta::TDocumentCell>& row = table.Rows[r];
        for (std::size_t c = 0; c < row.size(); ++c)
            if (!row[c].Covered) html += CellHtml(row[c], c < table.TitleColumns);
        html += QStringLiteral("</tr>");
        if (r + 1 == table.HeadingRows) html += QStringLiteral("</thead>");
    }
    return html + QStringLiteral("</table>");
}

void Lay(QTextDocument& document, const orvanta::TDocumentContent& content, QPagedPaintDevice& device) {
    device.setPageSize(QPageSize(QPageSize::A4));
    // One wide table is enough to turn the whole document to landscape.
    device.setPageOrientation(NeedsLandscape(content) ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    // Left without a page size, the document is paginated by print() itself, which numbers the pages.
    document.setHtml(DocumentHtml(content));
}

}  // namespace

QString DocumentHtml(const orvanta::TDocumentContent& content) {
    QString html = QStringLiteral("<html><body>");
    html += QStringLiteral("<h2 align=\"center\">%1</h2>").arg(Escaped(content.Title));
    if (!content.Subtitle.empty()) html += QStringLiteral("<p align=\"center\">%1</p>").arg(Escaped(content.Subtitle));
    for (const orvanta::TDocumentTable& table : content.Tables) html += TableHtml(table);
    if (!content.Footer.empty()) html += QStringLiteral("<p align=\"right\">%1</p>").arg(Escaped(content.Footer));
    return html + QStringLiteral("</body></html>");
}

bool NeedsLandscape(const orvanta::TDocumentContent& content) {
    return std::any_of(content.Tables.begin(), content.Tables.end(),
                       [](const orvanta::TDocumentTable& table) { return table.ColumnCount() > kUprightColumns; });
}

// On failure error receives the system message and false is returned; on success error is left
// untouched.
bool WritePdf(const orvanta::TDocumentContent& content, const QString& path, QString* error) {
    // The writer ignores short writes, so the document is made in memory and written with a check of
    // every byte; it replaces path only when all of it is on the disk.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Scoped so the writer is destroyed, which finishes the PDF in the buffer before the bytes
        // are written.
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromStdString(content.Title));
        writer.setCreator(QStringLiteral("Orvanta"));
        // The PDF is laid out at 300 dots per inch.
        writer.setResolution(300);
        QTextDocument document;
        Lay(document, content, writer);
        document.print(&writer);
    }
    try {
        orvanta::WriteFileDurably(path.toStdString(),
                                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::filesystem::filesystem_error& failure) {
        *error = QString::fromStdString(failure.code().message());
        return false;
    }
    return true;
}

bool PrintDocument(const orvanta::TDocumentContent& content, QWidget* parent) {
    // Lay runs before the dialog, so the dialog opens with A4, the chosen orientation and the
    // margins already set.
    QPrinter printer(QPrinter::HighResolution);
    QTextDocument document;
    Lay(document, content, printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // Returns false when the operator cancels the dialog; nothing is printed then.
    if (dialog.exec() != QDialog::Accepted) return false;
    // The printer is the dialog's, so this stays on the UI thread; a large report takes seconds.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    document.print(&printer);
    QGuiApplication::restoreOverrideCursor();
    return true;
}

}  // namespace orvanta::console
