// Document content as a word-processor file (.docx): the smallest package Word and LibreOffice open
// ([Content_Types].xml, the package relations, word/document.xml and the title and author in
// docProps/core.xml), zipped with Poco::Zip. Every text is in 宋体 (the East Asian font of each run),
// every table bordered; the pages turn landscape when a table is too wide for a portrait A4 page, and a
// table too wide even then is split into parts that repeat its title columns.
#pragma once

#include <filesystem>
#include <string>

#include "export/document_content.h"

namespace orvanta {

// Saves the file at path through a temporary file beside it (SaveDocumentBytes). Throws
// EDocumentWrite.
// Thread-safety: none of its own; calls on separate contents and paths may run at once.
void WriteDocx(const TDocumentContent& content, const std::filesystem::path& path);

// The package's bytes.
std::string DocxBytes(const TDocumentContent& content);

// word/document.xml of the content.
std::string DocxDocumentXml(const TDocumentContent& content);

// Text for an XML element or attribute: & < > " ' escaped; characters XML 1.0 cannot hold (control
// characters but tab and line ends, and bytes that are no UTF-8) dropped.
std::string XmlText(std::string_view text);

}  // namespace orvanta
