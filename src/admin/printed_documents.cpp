#include "admin/printed_documents.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "base/durable_files.h"
#include "base/text_helpers.h"
#include "school/weekly_table.h"
#include "storage/domain.h"

namespace orvanta::console {

namespace {

constexpr int kUprightColumns = 8;

QString Escaped(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); }

void Lay(QTextDocument& document, const TPrintedTable& table, QPagedPaintDevice& device) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(NeedsLandscape(table) ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    document.setHtml(TableHtml(table));
}

}  // namespace

TPrintedTable WeekSheetTable(const orvanta::TWeeklyTable& table, const QString& unitName, const QString& categoryName,
                             int boldColumn) {
    TPrintedTable printed;
    printed.Heading << unitName + QStringLiteral(" 周评分表")
                    << QStringLiteral("%1　%2　%3 至 %4")
                           .arg(categoryName, QString::fromStdString(table.GradeName),
                                QString::fromStdString(table.Monday.Iso()),
                                QString::fromStdString(table.Monday.AddDays(table.DayCount - 1).Iso()));
    printed.ColumnTitles << QStringLiteral("班级");
    for (int day = 0; day < table.DayCount; ++day)
        printed.ColumnTitles << QString::fromStdString(orvanta::DayNames[static_cast<std::size_t>(day)]) +
                                    QLatin1Char('\n') + QString::fromStdString(table.Monday.AddDays(day).Iso());
    for (const orvanta::TWeeklyTableRow& row : table.Rows) {
        QStringList cells;
        cells << QStringLiteral("%1(%2)班").arg(QString::fromStdString(table.GradeName)).arg(row.NO);
        for (int day = 0; day < table.DayCount && day < static_cast<int>(row.Days.size()); ++day) {
            const auto& marks = row.Days[static_cast<std::size_t>(day)];
            if (marks.empty()) {
                cells << QString();
            } else if (table.PerPeriod) {
                cells << QString::fromStdString(orvanta::FormatHundredths(orvanta::AverageScore(marks)));
            } else {
                cells << QString::fromStdString(marks.back().Score);
            }
        }
        printed.Rows.push_back(cells);
    }
    printed.BoldColumn = boldColumn >= 0 ? boldColumn + 1 : -1;
    printed.Footer = QStringLiteral("制表日期：") + QString::fromStdString(orvanta::TDate::Today().Iso());
    return printed;
}

QString TableHtml(const TPrintedTable& table) {
    QString html = QStringLiteral("<html><body>");
    for (int line = 0; line < table.Heading.size(); ++line)
        html += line == 0 ? QStringLiteral("<h2 align=\"center\">%1</h2>").arg(Escaped(table.Heading[line]))
                          : QStringLiteral("<p align=\"center\">%1</p>").arg(Escaped(table.Heading[line]));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><thead><tr>");
    for (int column = 0; column < table.ColumnTitles.size(); ++column)
        html += QStringLiteral("<th bgcolor=\"#DDE4FF\" nowrap>%1</th>").arg(Escaped(table.ColumnTitles[column]));
    html += QStringLiteral("</tr></thead>");
    for (const QStringList& row : table.Rows) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < row.size(); ++column) {
            const QString text = Escaped(row[column]);
            if (column == 0) {
                html += QStringLiteral("<td nowrap>%1</td>").arg(text);
            } else if (column == table.BoldColumn) {
                html += QStringLiteral("<td align=\"center\"><b>%1</b></td>").arg(text);
            } else {
                html += QStringLiteral("<td align=\"center\">%1</td>").arg(text);
            }
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    if (!table.Footer.isEmpty()) html += QStringLiteral("<p align=\"right\">%1</p>").arg(Escaped(table.Footer));
    return html + QStringLiteral("</body></html>");
}

bool NeedsLandscape(const TPrintedTable& table) { return table.ColumnTitles.size() > kUprightColumns; }

bool WritePdf(const TPrintedTable& table, const QString& title, const QString& path, QString* error) {
    // The writer ignores short writes, so the document is made in memory and written with a check of
    // every byte; it replaces path only when all of it is on the disk.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Orvanta"));
        writer.setResolution(300);
        QTextDocument document;
        Lay(document, table, writer);
        document.print(&writer);
    }
    try {
        orvanta::WriteFileDurably(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::filesystem::filesystem_error& failure) {
        *error = QString::fromStdString(failure.code().message());
        return false;
    }
    return true;
}

bool PrintTable(const TPrintedTable& table, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    QTextDocument document;
    Lay(document, table, printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted) return false;
    document.print(&printer);
    return true;
}

}  // namespace orvanta::console
