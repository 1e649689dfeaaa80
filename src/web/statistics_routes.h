// The scoring statistics of the site, for signed-in users: the page Statistics.htm (selectors, the
// report's tables, download links) and the download route Export_Report.
//
// Both read, by GET or POST: GradeID (0 or missing: every grade the reader may see), StartDate and
// EndDate (yyyy-MM-dd; both missing: this school week), Category (repeated; missing: every visible
// category); Export_Report also Format (xlsx or docx). A guest is sent to the sign-in page, which
// brings them back to Statistics.htm. A refused request answers 400 (parameters that name no date,
// grade, visible category or format, a range of more than kMaxStatisticsWeeks weeks) or 403 (a grade
// the reader may not see: a teacher or student sees the grades of their class list only, an
// administrator every grade) with the reason: the page in place of its tables, the download as a short
// page. Export_Report answers the file as it is, with its content type and an attachment
// Content-Disposition whose filename is an ASCII name and whose filename* the Chinese one (RFC 6266).
#pragma once

#include <string>
#include <string_view>

#include "base/dates.h"
#include "school/statistics_report.h"
#include "web/request_params.h"

namespace orvanta {

class THttpSeverBase;
struct TRequestContext;

// Thread-safety of every function: runs on the request's thread; what it shares (the database, the
// lists, the log) locks for itself.
void ServeStatisticsPage(THttpSeverBase& host, TRequestContext& context);
void ServeReportDownload(THttpSeverBase& host, TRequestContext& context);

// The report a request asks for. Throws EStatisticsRefused (not forbidden) for a value that is no
// grade number, no date, no category number, or for only one of the two dates.
TStatisticsRequest StatisticsRequestOf(const TRequestParams& params, int daysPerWeek, const TDate& today);

// "attachment; filename=\"<ascii>\"; filename*=UTF-8''<percent-encoded utf8Name>".
std::string AttachmentDisposition(std::string_view asciiName, std::string_view utf8Name);

}  // namespace orvanta
