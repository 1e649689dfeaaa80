/*
 * Serves the scoring statistics page and its file download. Both routes send guests to sign-in,
 * parse the parameters with StatisticsRequestOf and build the report for the reader's rights.
 * Either route turns an EStatisticsRefused from those steps into a 400 or 403 answer with its
 * reason. The page draws the filter form (grade and range selects, date boxes, category
 * checkboxes) above the report's tables and two download links that repeat the request. The
 * download renders the report to xlsx or docx bytes and names the file with both an ASCII and a
 * UTF-8 name.
 */
#include "web/statistics_routes.h"

#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/URI.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/text_helpers.h"
#include "export/document_content.h"
#include "export/report_export.h"
#include "school/rights.h"
#include "school/weekly_report.h"
#include "web/fragment_markup.h"
#include "web/http_server.h"
#include "web/program_page.h"
#include "web/sign_in.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

constexpr const char* kPageName = "Statistics.htm";
constexpr const char* kCellHeadingStyle = "background-color:#F7FFFF;color:#336699;";

using Poco::Net::HTTPResponse;

// A whole number of at most nine digits (it fits an int), nothing else.
bool IsIdText(const std::string& text) {
    // Nine digits at most, so ToInt cannot overflow an int: the largest accepted text, 999999999,
    // is below 2147483647. Signs, spaces and empty text are refused.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<TDocumentFormat> FormatOf(const TRequestParams& params) {
    // Trimmed and lower-cased first, so " XLSX " is accepted; anything else, a missing value
    // included, gives nothing and the download is refused.
    const std::string format = LowerAscii(Trim(params.Value("Format")));
    if (format == "xlsx") return TDocumentFormat::Xlsx;
    if (format == "docx") return TDocumentFormat::Docx;
    return std::nullopt;
}

// A choice's value in the range select: its first and last day, joined as the site's term select joins
// them.
std::string RangeValue(const TDaySpan& days) { return days.First.Iso() + "`" + days.Last.Iso(); }

// The form as the reader filled it in, to show it again.
struct TFormValues {
    // 0 means every grade the reader may see, matching the value of the first option in the grade
    // select.
    int GradeID = 0;
    std::string Start, End;
    std::vector<int> Categories;  // empty: every box checked
};

// When the request parsed, the form shows its normalized values; for example, with both dates
// missing it shows the first and last day of this school week. When parsing was refused, the raw
// parameters are shown again so the reader can correct them.
TFormValues FormValuesOf(const TRequestParams& params, const TStatisticsRequest* request) {
    TFormValues form;
    if (request) {
        form.GradeID = request->GradeID;
        form.Start = request->Days.First.Iso();
        form.End = request->Days.Last.Iso();
        form.Categories = request->CategoryIDs;
        return form;
    }
    form.GradeID = static_cast<int>(params.IntValue("GradeID", 0));
    form.Start = Trim(params.Value("StartDate"));
    form.End = Trim(params.Value("EndDate"));
    // Raw category texts go through ToInt without the checks StatisticsRequestOf makes, since here
    // they only decide which boxes are ticked.
    for (const std::string& value : params.Values("Category")) form.Categories.push_back(ToInt(Trim(value)));
    return form;
}

std::string RangeSelect(const TSchoolContext& school, const TFormValues& form, const TDate& today) {
    std::string html =
        "<select style=\"width:170px;vertical-align:middle;font-weight:bold;\" id=\"selStatisticsRange\" "
        "onchange=\"var v=this.value.split('`');if(v.length==2){this.form.StartDate.value=v[0];"
        "this.form.EndDate.value=v[1];}\">";
    // This option has an empty value. Split on the backtick it gives one piece, which the onchange
    // script ignores, leaving the typed dates in place.
    AppendOption(html, false, "", "自选日期");
    const std::string chosen = form.Start + "`" + form.End;
    // Only the first choice whose days equal the form's dates is selected, so two choices covering
    // the same span never both show as selected.
    bool marked = false;
    for (const TStatisticsRange& choice : StatisticsRangeChoices(school, today)) {
        const bool selected = !marked && RangeValue(choice.Days) == chosen;
        marked = marked || selected;
        AppendOption(html, selected, RangeValue(choice.Days), HtmlEscape(choice.Label));
    }
    return html + "</select>";
}

std::string FormHtml(const TSchoolContext& school, const TUserRights& rights, const TFormValues& form,
                     const TDate& today) {
    std::string html =
        "<form id=\"StatisticsForm\" name=\"StatisticsForm\" method=\"get\" action=\"Statistics.htm\">"
        "<table width=\"100%\"><tr><td align=\"left\">";
    html +=
        "<select style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"GradeID\" "
        "id=\"selStatisticsGrade\">";
    AppendOption(html, form.GradeID == 0, "0", kAllGradesTitle);
    for (const TGrade* grade : StatisticsGradesOf(school, rights))
        AppendOption(html, grade->GradeID == form.GradeID, std::to_string(grade->GradeID),
                     HtmlEscape(grade->Name));
    html += "</select>&nbsp;&nbsp;" + RangeSelect(school, form, today) + "&nbsp;&nbsp;";
    html +=
        "<input type=\"text\" id=\"txtStatisticsStartDate\" name=\"StartDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
        HtmlEscape(form.Start) + "\"> <font color=gray>-</font> ";
    html +=
        "<input type=\"text\" id=\"txtStatisticsEndDate\" name=\"EndDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
        HtmlEscape(form.End) + "\">&nbsp;&nbsp;";
    html += ImageButton("btnStatisticsGo", "search.gif", "search-over.gif", 60, 20,
                        "document.StatisticsForm.submit();return false;");
    html += "</td></tr><tr><td align=\"left\" height=\"30px\">";
    // Hidden categories get no checkbox. An empty Categories list ticks every visible one, since a
    // request with no Category means every visible category.
    for (const TCategory& category : *school.Categories) {
        if (!category.Visibled) continue;
        const bool checked = form.Categories.empty() ||
                             std::find(form.Categories.begin(), form.Categories.end(), category.CategoryID) !=
                                 form.Categories.end();
        const std::string id = "chkStatisticsCategory" + std::to_string(category.CategoryID);
        html += std::string(" <input type=\"checkbox\" name=\"Category\" id=\"") + id + "\" value=\"" +
                std::to_string(category.CategoryID) + "\"" + (checked ? " checked=true" : "") +
                "><label for=\"" + id + "\">" + HtmlEscape(category.Name) + "</label>";
    }
    return html + "</td></tr></table></form>";
}

// Escapes first and only then turns newlines into <br>, so the inserted tags are not escaped
// themselves.
std::string CellText(const std::string& text) { return ReplaceAll(HtmlEscape(text), "\n", "<br>"); }

std::string TableHtml(const TDocumentTable& table, std::size_t index) {
    std::string html = "<div style=\"font-weight:bold;margin:12px 0 4px 0;\">" + HtmlEscape(table.Caption) +
                       "</div><div style=\"overflow-x:auto;\"><table id=\"tblStatistics" +
                       std::to_string(index) + "\" class=\"RegTable\" style=\"text-align:center;\">";
    for (const std::vector<TDocumentCell>& row : table.Rows) {
        html += "<tr>";
        for (const TDocumentCell& cell : row) {
            // A covered cell lies under a cell above it whose rowspan already fills its place;
            // emitting it would shift the row's later cells.
            if (cell.Covered) continue;
            html += "<td";
            if (cell.RowSpan > 1) html += " rowspan=\"" + std::to_string(cell.RowSpan) + "\"";
            if (cell.Heading) html += std::string(" style=\"") + kCellHeadingStyle + "\"";
            html += ">" + CellText(cell.Text) + "</td>";
        }
        html += "</tr>";
    }
    return html + "</table></div>";
}

// The link of a download of the report the page shows.
std::string DownloadLink(const TStatisticsRequest& request, const TStatisticsReport& report,
                         TDocumentFormat format) {
    // Ampersands are written as &amp; because the link sits inside an HTML attribute; the browser
    // reads them as & when following the link.
    std::string href = "Export_Report?GradeID=" + std::to_string(request.GradeID) +
                       "&amp;StartDate=" + request.Days.First.Iso() +
                       "&amp;EndDate=" + request.Days.Last.Iso();
    // Lists the categories the report holds rather than the request's, so the file covers the same
    // categories the page shows.
    for (const TReportCategory& category : report.Categories)
        href += "&amp;Category=" + std::to_string(category.CategoryID);
    href += "&amp;Format=" + std::string(FormatExtension(format));
    const bool xlsx = format == TDocumentFormat::Xlsx;
    return std::string("<a id=\"") + (xlsx ? "lnkExportXlsx" : "lnkExportDocx") + "\" href=\"" + href +
           "\">" + (xlsx ? "下载 Excel 表格（.xlsx）" : "下载 Word 文档（.docx）") + "</a>";
}

std::string ReportHtml(const TStatisticsRequest& request, const TStatisticsReport& report) {
    const TDocumentContent content = ReportContent(report);
    std::string html = "<div style=\"text-align:right;margin:6px 0;\">" +
                       DownloadLink(request, report, TDocumentFormat::Xlsx) + "&nbsp;&nbsp;" +
                       DownloadLink(request, report, TDocumentFormat::Docx) + "</div>";
    html += "<div style=\"font-size:16px;font-weight:bold;margin:6px 0;\">" + HtmlEscape(content.Title) +
            "</div>";
    html += "<div>" + HtmlEscape(content.Subtitle) + "</div>";
    // Each table gets its index in its id, giving tblStatistics0, tblStatistics1 and so on.
    for (std::size_t t = 0; t < content.Tables.size(); ++t) html += TableHtml(content.Tables[t], t);
    return html + "<div style=\"text-align:right;margin-top:8px;\">" + HtmlEscape(content.Footer) + "</div>";
}

std::string RefusalBody(const std::string& reason) {
    return "<table width=100% height=100%><tr><td align=center valign=middle><p>" + HtmlEscape(reason) +
           "</p><p><a href=\"Statistics.htm\">返回评分统计</a></p></td></tr></table>";
}

HTTPResponse::HTTPStatus RefusalStatus(const EStatisticsRefused& refused) {
    // A refusal marked forbidden answers 403; every other refusal, such as a bad date, answers
    // 400.
    return refused.Forbidden() ? HTTPResponse::HTTP_FORBIDDEN : HTTPResponse::HTTP_BAD_REQUEST;
}

// Characters RFC 5987 lets stand in an ext-value are kept; everything else, every byte of a Chinese
// character among them, is percent-encoded.
std::string ExtValue(std::string_view text) {
    std::string encoded;
    // Poco encodes the listed characters on top of those it always encodes, and each byte of a
    // multi-byte UTF-8 character becomes its own %XX.
    Poco::URI::encode(std::string(text), "!#$&'()*+,/:;=?@[]", encoded);
    return encoded;
}

// The file name a browser that cannot read filename* falls back to: ASCII only.
std::string AsciiFileName(const TStatisticsRequest& request, const TStatisticsReport& report,
                          TDocumentFormat format) {
    // Built from the report's days. For example, grade 3 as xlsx gives
    // report-grade3-<first>-<last>.xlsx, and GradeID 0 gives report-all-<first>-<last>.xlsx.
    return "report-" +
           (request.GradeID == 0 ? std::string("all") : "grade" + std::to_string(request.GradeID)) + "-" +
           report.Days.First.Iso() + "-" + report.Days.Last.Iso() + "." +
           std::string(FormatExtension(format));
}

}  // namespace

TStatisticsRequest StatisticsRequestOf(const TRequestParams& params, int daysPerWeek, const TDate& today) {
    TStatisticsRequest request;
    request.Today = today;
    const std::string grade = Trim(params.Value("GradeID"));
    // A missing or blank GradeID leaves the request's default grade; only a present value is
    // checked.
    if (!grade.empty()) {
        if (!IsIdText(grade)) throw EStatisticsRefused("年级参数有误。", false);
        request.GradeID = ToInt(grade);
    }
    const std::string start = Trim(params.Value("StartDate")), end = Trim(params.Value("EndDate"));
    // With both dates missing, the range is the school week of today; otherwise both texts must
    // parse as dates.
    if (start.empty() && end.empty()) {
        request.Days = SchoolWeekOf(today, daysPerWeek);
    } else {
        const auto first = TDate::Parse(start), last = TDate::Parse(end);
        if (!first || !last)
            throw EStatisticsRefused("日期有误，请按 yyyy-MM-dd 填写开始和结束日期。", false);
        request.Days = {*first, *last};
    }
    for (const std::string& value : params.Values("Category")) {
        const std::string id = Trim(value);
        if (!IsIdText(id) || ToInt(id) < 1) throw EStatisticsRefused("评分项目参数有误。", false);
        // Duplicates are dropped, keeping first-seen order; for example, Category=5, 3, 5 gives
        // [5, 3].
        if (std::find(request.CategoryIDs.begin(), request.CategoryIDs.end(), ToInt(id)) ==
            request.CategoryIDs.end())
            request.CategoryIDs.push_back(ToInt(id));
    }
    return request;
}

std::string AttachmentDisposition(std::string_view asciiName, std::string_view utf8Name) {
    std::string fallback;
    // Control bytes, non-ASCII bytes, the quote and the backslash become '_', so the fallback
    // stays one plain quoted-string; the full name travels percent-encoded in filename*.
    for (char c : asciiName)
        fallback += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E ||
                     c == '"' || c == '\\')
                        ? '_'
                        : c;
    return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + ExtValue(utf8Name);
}

void ServeStatisticsPage(THttpSeverBase& host, TRequestContext& context) {
    if (!THttpSeverBase::IsOnline(context)) {
        RedirectGuestToSignIn(context, kPageName);
        return;
    }
    TSchoolContext school = host.State().School();
    const TDate today = TDate::Today();
    const TUserRights rights = ReadRights(school, THttpSeverBase::UserNumber(context));

    // Stays empty when StatisticsRequestOf throws, which makes FormValuesOf redisplay the raw
    // parameters; when only the report build throws, the parsed request is kept.
    std::optional<TStatisticsRequest> request;
    std::string result;
    try {
        request = StatisticsRequestOf(context.Params, school.DaysPerWeek(), today);
        result = ReportHtml(*request, BuildStatisticsReport(school, rights, *request));
    } catch (const EStatisticsRefused& refused) {
        context.Response.setStatusAndReason(RefusalStatus(refused));
        // The escaped reason is shown in red where the tables would be, and the form is still
        // drawn so the reader can change the filters.
        result = "<font color='red'>" + HtmlEscape(refused.what()) + "</font>";
    }
    const TFormValues form = FormValuesOf(context.Params, request ? &*request : nullptr);
    // The outer table is at least 800 pixels wide, whatever width the layout gives.
    std::string body = "<table width=\"" + std::to_string(std::max(host.State().Layout.TableWidth, 800)) +
                       "\" cellpadding=2 border=0><tr><td>" + FormHtml(school, rights, form, today) +
                       "</td></tr><tr><td align=\"center\">" + result + "</td></tr></table>";
    host.WriteResponse(ProgramPage(host.State().Layout.UnitName, "评分统计", "Statistics-Title.gif", body), true,
                       context);
}

void ServeReportDownload(THttpSeverBase& host, TRequestContext& context) {
    if (!THttpSeverBase::IsOnline(context)) {
        RedirectGuestToSignIn(context, kPageName);
        return;
    }
    TSchoolContext school = host.State().School();
    std::string bytes, fileName, fallbackName;
    // Given a value only so that it is initialized before the try; a refusal returns before it is
    // read.
    TDocumentFormat format = TDocumentFormat::Xlsx;
    try {
        const std::optional<TDocumentFormat> asked = FormatOf(context.Params);
        // The format is checked before the parameters and the report, so a bad format is refused
        // without building anything.
        if (!asked) throw EStatisticsRefused("文件格式有误，应为 xlsx 或 docx。", false);
        format = *asked;
        const TStatisticsRequest request =
            StatisticsRequestOf(context.Params, school.DaysPerWeek(), TDate::Today());
        const TStatisticsReport report =
            BuildStatisticsReport(school, ReadRights(school, THttpSeverBase::UserNumber(context)), request);
        bytes = ReportBytes(report, format);
        fileName = ReportFileName(report, format);
        fallbackName = AsciiFileName(request, report, format);
    } catch (const EStatisticsRefused& refused) {
        context.Response.setStatusAndReason(RefusalStatus(refused));
        host.WriteResponse(TWebService::WrapHtmlPage("评分统计", RefusalBody(refused.what())), false,
                           context);
        return;
    }
    // Every header is set before sendBuffer, which sends them together with the body. no-store
    // keeps the report out of caches, and the length is that of the whole byte buffer.
    context.Response.setContentType(std::string(FormatContentType(format)));
    context.Response.set("Content-Disposition", AttachmentDisposition(fallbackName, fileName));
    context.Response.set("Cache-Control", "private, no-store");
    context.Response.setContentLength(static_cast<std::streamsize>(bytes.size()));
    context.Response.sendBuffer(bytes.data(), bytes.size());
}

}  // namespace orvanta
