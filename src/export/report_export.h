// The documents the console and the site save: the scoring statistics report and the weekly sheet,
// each as a spreadsheet (.xlsx) or a word-processor file (.docx). These writers take the place the
// Office automation exporters have on Windows; no Office is needed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/dates.h"
#include "school/statistics_report.h"
#include "school/week_sheet.h"

namespace orvanta {

enum class TDocumentFormat { Xlsx, Docx };

// "xlsx" or "docx".
std::string_view FormatExtension(TDocumentFormat format);
// The MIME type of the format.
std::string_view FormatContentType(TDocumentFormat format);

// Each writer saves the whole file at path or leaves what was there (a temporary file beside it is
// renamed over it; on a failure it is removed). Thrown: ENoActiveDocument ("文档不存在") for a report
// or sheet never built, EDocumentWrite for a file that could not be saved (what() gives the reason).
// Thread-safety: none of their own; calls on separate paths may run at once.
void WriteReport(const TStatisticsReport& report, TDocumentFormat format, const std::filesystem::path& path);
void WriteReportXlsx(const TStatisticsReport& report, const std::filesystem::path& path);
void WriteReportDocx(const TStatisticsReport& report, const std::filesystem::path& path);
void WriteWeekSheetXlsx(const TWeekSheet& sheet, const std::filesystem::path& path);
void WriteWeekSheetDocx(const TWeekSheet& sheet, const std::filesystem::path& path);

// The report's file as bytes, for sending rather than saving: written in a new private folder of the
// system's temporary folder ($TMPDIR), read back, and the folder removed. Throws as the writers do.
std::string ReportBytes(const TStatisticsReport& report, TDocumentFormat format);

// The name a saved report is offered under: "评分统计报表-初一-2024-03-04至2024-03-29.xlsx"
// (全部年级 for every grade); characters no file name may hold become "_".
std::string ReportFileName(const TStatisticsReport& report, TDocumentFormat format);

}  // namespace orvanta
