// Reading an exported file back with readers that share no code with the writers: openpyxl for
// workbooks, python-docx for word-processor files and Python's zipfile for the package, all run by the
// system's /usr/bin/python3 (Debian's python3-openpyxl and python3-docx), and poppler's pdftotext for
// PDF files.
#pragma once

#include <filesystem>
#include <string>
#include <nlohmann/json.hpp>

namespace orvanta::test {

// Per worksheet: name, merged ranges, frozen cell, every cell with a value (its value, openpyxl's
// type letter, number format, font name, size and boldness), column widths, comments; and the
// workbook's title and creator.
nlohmann::json ReadWorkbook(const std::filesystem::path& file);

// The paragraphs outside tables, the tables as rows of cell texts, the East Asian font and size of every
// run, each table's outer border, the page orientation and the core title and author.
nlohmann::json ReadWordFile(const std::filesystem::path& file);

// The names of the zip package's entries in their order.
nlohmann::json ZipEntries(const std::filesystem::path& file);

// The text of a PDF file as pdftotext lays it out, normalised to NFKC.
std::string ReadPdfText(const std::filesystem::path& file);

}  // namespace orvanta::test
