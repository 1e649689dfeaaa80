/*
 * Runs an external Python reader on an exported file and gives the tests its printed JSON. Each
 * public reader pairs one embedded script with RunReader, which starts the interpreter with the
 * script as its -c program and the file as sys.argv[1], gathers all the child's output, waits for
 * it and parses that text.
 */
#include "read_back.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace orvanta::test {

namespace {

// posix_spawn does not search PATH, so the interpreter is named by its absolute path, which also
// serves as argv[0].
constexpr const char* kPython = "/usr/bin/python3";

// Only cells holding a value are listed, but comments are gathered from every cell, so a comment
// on an empty cell still appears under its coordinate.
const char* const kWorkbookScript = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"title": book.properties.title, "creator": book.properties.creator, "sheets": []}
for sheet in book.worksheets:
    cells, comments = [], {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.comment is not None:
                comments[cell.coordinate] = cell.comment.text
            if cell.value is None:
                continue
            cells.append({"ref": cell.coordinate, "value": cell.value, "type": cell.data_type,
                          "format": cell.number_format, "font": cell.font.name, "size": cell.font.sz,
                          "bold": bool(cell.font.b)})
    out["sheets"].append({"name": sheet.title, "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
                          "freeze": sheet.freeze_panes, "cells": cells, "comments": comments,
                          "widths": {k: v.width for k, v in sheet.column_dimensions.items()}})
print(json.dumps(out, ensure_ascii=False))
)";

// Runs inside table cells are added to the body's runs, so fonts and sizes cover table text too; a
// run with no East Asian font attribute counts as "" in the font set.
const char* const kWordScript = R"(
import json, sys, docx
from docx.oxml.ns import qn
document = docx.Document(sys.argv[1])
runs = [r for p in document.paragraphs for r in p.runs]
tables = []
for table in document.tables:
    tables.append([[cell.text for cell in row.cells] for row in table.rows])
    for row in table.rows:
        for cell in row.cells:
            runs += [r for p in cell.paragraphs for r in p.runs]
def border(table):
    borders = table._tbl.tblPr.find(qn("w:tblBorders"))
    return None if borders is None else [b.get(qn("w:val")) for b in borders]
out = {"paragraphs": [p.text for p in document.paragraphs], "tables": tables,
       "borders": [border(t) for t in document.tables],
       "fonts": sorted({r._element.rPr.rFonts.get(qn("w:eastAsia")) or "" for r in runs}),
       "sizes": sorted({r.font.size.pt for r in runs if r.font.size is not None}),
       "landscape": document.sections[0].orientation == 1,
       "page_width": document.sections[0].page_width.twips,
       "title": document.core_properties.title, "author": document.core_properties.author}
print(json.dumps(out, ensure_ascii=False))
)";

// Entry names come in the order infolist gives them.
const char* const kZipScript = R"(
import json, sys, zipfile
print(json.dumps([i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()], ensure_ascii=False))
)";

// The CJK fonts map some characters to their radicals' code points (⼀ for 一): NFKC folds them back.
const char* const kPdfScript = R"(
import json, subprocess, sys, unicodedata
text = subprocess.run(["pdftotext", "-layout", sys.argv[1], "-"], check=True, capture_output=True).stdout
print(json.dumps(unicodedata.normalize("NFKC", text.decode("utf-8")), ensure_ascii=False))
)";

// Runs the script on the file and parses what it prints; a failure of the reader fails the test.
nlohmann::json RunReader(const char* script, const std::filesystem::path& file) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both stdout and stderr of the child go into the pipe, so a Python traceback ends up in the
    // failure message.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    // The child drops its copy of the read end, which it never uses.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = file.string();
    // posix_spawn takes non-const argv pointers, hence the casts; the script travels as a single
    // argument after -c.
    std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>("-c"), const_cast<char*>(script),
                               path.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
    // The parent closes its write end right after this, so read sees end of file once the child
    // exits; otherwise the loop below would block.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    // All output is drained before waitpid, so a child that fills the pipe buffer cannot stall
    // while the parent waits on it.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    // A spawn failure or a non-zero exit records a non-fatal gtest failure and returns an empty
    // object, so the calling test keeps running.
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the reader failed on " << path << ":\n" << text;
        return nlohmann::json::object();
    }
    return nlohmann::json::parse(text);
}

}  // namespace

nlohmann::json ReadWorkbook(const std::filesystem::path& file) { return RunReader(kWorkbookScript, file); }
nlohmann::json ReadWordFile(const std::filesystem::path& file) { return RunReader(kWordScript, file); }
nlohmann::json ZipEntries(const std::filesystem::path& file) { return RunReader(kZipScript, file); }

std::string ReadPdfText(const std::filesystem::path& file) {
    const nlohmann::json text = RunReader(kPdfScript, file);
    // An empty object from a failed reader is not a string, so the result is then an empty string.
    return text.is_string() ? text.get<std::string>() : std::string();
}

}  // namespace orvanta::test
