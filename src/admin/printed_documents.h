// The console's printed documents: a document's content (the weekly sheet, the statistics report) laid
// out as HTML for QTextDocument, written to PDF (A4, landscape when a table is wide, the fonts
// embedded, page numbers) or sent to a printer. The workbook and word-processor files show the same
// content (export/document_content.h).
#pragma once

#include <QString>

#include "export/document_content.h"

class QWidget;

namespace orvanta::console {

QString DocumentHtml(const orvanta::TDocumentContent& content);
// A table with more columns than fit an A4 page upright.
[[nodiscard]] bool NeedsLandscape(const orvanta::TDocumentContent& content);

// Writes the PDF through a temporary file beside path that replaces path only when complete; false with
// the reason in error when it could not be written (nothing is left behind).
[[nodiscard]] bool WritePdf(const orvanta::TDocumentContent& content, const QString& path, QString* error);

// The print dialog, then the document on the chosen printer; false when the operator cancelled.
bool PrintDocument(const orvanta::TDocumentContent& content, QWidget* parent);

}  // namespace orvanta::console
