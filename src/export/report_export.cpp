/*
 * Turns a statistics report or weekly sheet into a TDocumentContent (ReportContent,
 * WeekSheetContent) and hands it to the spreadsheet or word-processor writer chosen by
 * TDocumentFormat. ReportBytes builds a .docx package in memory, but writes a .xlsx into a private
 * scratch folder and reads it back. ReportFileName builds the offered name from the title, grade
 * and date range.
 */
#include "export/report_export.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "export/document_content.h"
#include "export/docx_writer.h"
#include "export/export_errors.h"
#include "export/xlsx_writer.h"

namespace orvanta {

namespace {

// Any format other than Xlsx goes to the .docx writer.
void Write(const TDocumentContent& content, TDocumentFormat format, const std::filesystem::path& path) {
    if (format == TDocumentFormat::Xlsx)
        WriteXlsx(content, path);
    else
        WriteDocx(content, path);
}

// A new folder only this user may enter, removed with everything in it at scope end.
class TScratchFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer
    // rather than the string's own data. On failure EDocumentWrite names the pattern and carries
    // errno.
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-export-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) throw EDocumentWrite(pattern, errno);
        Path_ = name.data();
    }
    // The error_code overload keeps the destructor from throwing. A folder that cannot be removed
    // is left behind silently.
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path_, ignored);
    }
    // Copying is deleted so two objects never remove the same folder.
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return Path_; }

private:
    std::filesystem::path Path_;
};

}  // namespace

std::string_view FormatExtension(TDocumentFormat format) {
    return format == TDocumentFormat::Xlsx ? "xlsx" : "docx";
}

std::string_view FormatContentType(TDocumentFormat format) {
    return format == TDocumentFormat::Xlsx
               ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
               : "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
}

void WriteReport(const TStatisticsReport& report, TDocumentFormat format, const std::filesystem::path& path) {
    Write(ReportContent(report), format, path);
}

void WriteReportXlsx(const TStatisticsReport& report, const std::filesystem::path& path) {
    WriteReport(report, TDocumentFormat::Xlsx, path);
}

void WriteReportDocx(const TStatisticsReport& report, const std::filesystem::path& path) {
    WriteReport(report, TDocumentFormat::Docx, path);
}

void WriteWeekSheetXlsx(const TWeekSheet& sheet, const std::filesystem::path& path) {
    Write(WeekSheetContent(sheet), TDocumentFormat::Xlsx, path);
}

void WriteWeekSheetDocx(const TWeekSheet& sheet, const std::filesystem::path& path) {
    Write(WeekSheetContent(sheet), TDocumentFormat::Docx, path);
}

std::string ReportBytes(const TStatisticsReport& report, TDocumentFormat format) {
    const TDocumentContent content = ReportContent(report);
    if (format == TDocumentFormat::Docx) return DocxBytes(content);
    // The xlsx writer only writes to a path, so the bytes go through a file. The scratch folder is
    // removed when this function returns or throws, after the bytes are copied out.
    TScratchFolder scratch;
    const std::filesystem::path file = scratch.Path() / "report.xlsx";
    WriteXlsx(content, file);
    std::ifstream input(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    // bad() catches a failed read, reported as EIO. A read that simply ends gives whatever bytes
    // were read.
    if (input.bad()) throw EDocumentWrite(file, EIO);
    return bytes;
}

std::string ReportFileName(const TStatisticsReport& report, TDocumentFormat format) {
    std::string name = std::string(kStatisticsTitle) + "-" + report.GradeTitle + "-" +
                       report.Days.First.Iso() + "至" + report.Days.Last.Iso();
    // The cast to unsigned char keeps the bytes of multi-byte UTF-8 characters (all 0x80 or above)
    // from counting as control characters. Chinese text therefore passes unchanged, and only
    // control bytes and the listed characters become "_".
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return name + "." + std::string(FormatExtension(format));
}

}  // namespace orvanta
