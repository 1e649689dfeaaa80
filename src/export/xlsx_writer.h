// Document content as a spreadsheet workbook (.xlsx, libxlsxwriter): one worksheet per table, each
// with the title merged over the table, the line under it, the table in 宋体 12 pt with its heading
// rows frozen, numbers as numbers, and the footer line; the title and author as the workbook's
// properties.
#pragma once

#include <filesystem>

#include "export/document_content.h"

namespace orvanta {

// Saves the workbook at path through a temporary file beside it (SaveThroughTemporary): the library's
// own scratch files go to the same folder, so a folder that cannot take the workbook fails before
// anything is left. Throws EDocumentWrite.
// Thread-safety: none of its own; calls on separate contents and paths may run at once.
void WriteXlsx(const TDocumentContent& content, const std::filesystem::path& path);

// The worksheet names for the tables, in order: Excel's rules (at most 31 characters, none of
// []:*?/\, no apostrophe at either end, unique without regard to letter case), the table's name kept
// as far as they allow.
std::vector<std::string> WorksheetNames(const TDocumentContent& content);

}  // namespace orvanta
