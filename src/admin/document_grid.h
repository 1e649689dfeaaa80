// A document's table (export/document_content.h) shown in a grid as the files show it: the heading
// cells shaded and bold, the cells that span rows joined, numbers centred.
#pragma once

#include "export/document_content.h"

class QTableWidget;

namespace orvanta::console {

// Replaces what grid held with the table; the grid's own header sections stay hidden, since the
// table's heading rows are part of it.
void FillDocumentGrid(QTableWidget& grid, const orvanta::TDocumentTable& table);

}  // namespace orvanta::console
