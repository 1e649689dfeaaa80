// The report below the weekly table: the average score of every class of a grade in each chosen
// category, week by week, with a total row when several categories are chosen.
#include <exception>
#include <optional>
#include <string>

#include "base/text_helpers.h"
#include "school/weekly_report.h"
#include "web/web_service.h"
#include "web/week_view_helpers.h"

namespace orvanta {

namespace {

// The range ChooseRange settles on. First and Last go into the report request and back into the
// two date boxes, so the boxes show the range the request asked for.
struct TReportRange {
    TDate First, Last;     // the dates shown in the date boxes
    bool Numbered = false; // weeks of a posted range carry their number
};

// The home page's date gives its week; without one, a valid posted range; without either, this week.
TReportRange ChooseRange(const TRequestParams& params, int maxDays) {
    TReportRange range;
    // A posted home-page date wins over any posted start and end. Its week starts on that date's
    // Monday and runs maxDays days, so with 5 days a Wednesday gives that week's Monday through
    // Friday.
    if (auto current = PostedDate(params, "ReportCurDate")) {
        range.First = current->Monday();
        range.Last = range.First.AddDays(maxDays - 1);
        return range;
    }
    const auto start = PostedDate(params, "ReportStartDate");
    const auto end = PostedDate(params, "ReportEndDate");
    // The pair counts only when both dates parse and start is not after end. Equal dates give a
    // one-day range, and a reversed pair falls through to this week as if nothing were posted.
    if (start && end && *start <= *end) {
        range.First = *start;
        range.Last = *end;
        range.Numbered = true;
        return range;
    }
    range.First = TDate::Today().Monday();
    range.Last = range.First.AddDays(maxDays - 1);
    return range;
}

// A term option's value: its first and last day.
std::string TermValue(const TDaySpan& days) { return days.First.Iso() + "`" + days.Last.Iso(); }

// Label of a term for both its option and the heading above the table: the escaped annual name,
// then the term number, so term 2 ends in " 第2学期".
std::string TermText(const TReportTermChoice& term) {
    return HtmlEscape(term.AnnualName) + " 第" + std::to_string(term.Term) + "学期";
}

// The posted value of a term option. Only what TermValue writes can name an option; anything else
// chooses none.
std::optional<TDaySpan> PostedTerm(const std::string& value) {
    // Everything before the first backtick is taken as the first day and everything after it as
    // the last day.
    const std::size_t separator = value.find('`');
    if (separator == std::string::npos) return std::nullopt;
    const std::string first = value.substr(0, separator), last = value.substr(separator + 1);
    const auto firstDay = TDate::Parse(first), lastDay = TDate::Parse(last);
    // Comparing each part with its parsed day's own Iso() text rejects strings that parse but are
    // spelled otherwise, so only TermValue's exact form names a term. The order of the two days is
    // not checked.
    if (!firstDay || !lastDay || firstDay->Iso() != first || lastDay->Iso() != last) return std::nullopt;
    return TDaySpan{*firstDay, *lastDay};
}

}  // namespace

// Settles the range and the request from the posted values, then plans the report and loads the
// selectors and averages. It writes the selector rows and, when the plan has weeks, the table of
// averages.
std::string TWebService::BuildHomeReport(int /*userId*/, const TRequestParams& params) {
    const TSchoolContext context = State_.School();
    const TReportRange range = ChooseRange(params, context.DaysPerWeek());

    TReportRequest request;
    // The grade comes from ReportCurGradeID, then ReportGradeID, then the school's first grade.
    // With no grades at all it keeps the non-positive posted value, which is 0 when neither is
    // posted.
    request.GradeID = static_cast<int>(params.IntValue("ReportCurGradeID", 0));
    if (request.GradeID <= 0) request.GradeID = static_cast<int>(params.IntValue("ReportGradeID", 0));
    if (request.GradeID <= 0) {
        if (!context.Grades->Empty()) request.GradeID = context.Grades->Item(0).GradeID;
    }
    // Each posted ReportCategory value becomes one id, in posted order; duplicates are kept.
    for (const std::string& value : params.Values("ReportCategory"))
        request.CategoryIDs.push_back(ToInt(Trim(value)));
    request.HomeCategoryID = static_cast<int>(params.IntValue("ReportCurCategoryID", 0));
    request.Range = {range.First, range.Last};
    request.NumberedWeeks = range.Numbered;
    // The term select remembers a term chosen for a posted range and names it above the table.
    if (range.Numbered) request.ChosenTerm = PostedTerm(Trim(params.Value("ReportSchoolWeek")));
    request.Today = TDate::Today();

    // A report that cannot be read says so: zeros would read as classes that scored nothing.
    TReportSelectors selectors;
    // Planning runs outside the try, so its exceptions do not become the read-failure fragment.
    // Selectors load for every request, averages only when the plan has something to fill.
    TWeeklyReport report = PlanWeeklyReport(context, request);
    try {
        selectors = LoadReportSelectors(context, request);
        if (!report.Empty()) LoadWeeklyAverages(context, report);
    } catch (const std::exception& error) {
        State_.MainDb->LogError(std::string("周报表读取失败：") + error.what());
        // Returns the fragment alone: nothing has been written to html yet, so no partial
        // selectors reach the page.
        return kReadFailureFragment;
    }
    std::string html;
    html.reserve(16384);
    html +=
        "<table width=\"" + std::to_string(State_.Layout.TableWidth) + "\" cellpadding=2 border=0><tr><td>";
    html += "<table width=\"100%\">";
    html +=
        "<tr><td><select style=\"width:100px;vertical-align:middle;font-weight:bold;\" "
        "name=\"selReportGrade\" id=\"selReportGrade\">";
    for (const TReportGradeChoice& grade : selectors.Grades)
        AppendOption(html, grade.Chosen, std::to_string(grade.GradeID), HtmlEscape(grade.Name));
    html += "</select>&nbsp;&nbsp;";

    html +=
        "<select style=\"width:150px;vertical-align:middle;font-weight:bold;\" name=\"selReportSchoolWeek\" "
        "id=\"selReportSchoolWeek\" onchange=\"selectReportSchoolWeek(this.value);return false;\">";
    // This week's option carries its span in the same first`last form as the terms, so PostedTerm
    // can read back every option value.
    AppendOption(html, selectors.ThisWeekChosen, TermValue(selectors.ThisWeek), "N/A");
    for (const TReportTermChoice& term : selectors.Terms)
        AppendOption(html, term.Chosen, TermValue(term.Days), TermText(term));
    html += "</select>&nbsp;&nbsp;";

    html +=
        "<input type=\"text\" id=\"txtReportStartDate\" name=\"txtReportStartDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
        range.First.Iso() + "\"> ";
    html +=
        "<font color=gray>-</font> <input type=\"text\" id=\"txtReportEndDate\" name=\"txtReportEndDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
        range.Last.Iso() + "\">&nbsp;&nbsp;";
    html += ImageButton("btnReportDateGo", "search.gif", "search-over.gif", 60, 20,
                        "LoadHomePageReport('','','');return false;");
    html += "</td></tr>";

    html += "<tr><td height=\"30px\">";
    for (const TReportCategoryChoice& category : selectors.Categories) {
        html += category.Chosen ? " <input type=\"checkbox\" checked=true value=\""
                                : " <input type=\"checkbox\" value=\"";
        html += std::to_string(category.CategoryID) +
                "\" id=\"chkReportCategory\" name=\"chkReportCategory\">" + HtmlEscape(category.Name);
    }
    html += "</td></tr>";

    // With an empty plan the fragment ends after the category row and holds no table of averages.
    if (report.Empty()) return html;

    const TReportTermChoice* chosenTerm = selectors.ChosenTerm();
    // The corner cell spans the week and category columns and shows the remembered term's name, or
    // nothing when no term is chosen.
    html +=
        "<tr><td><table width=\"100%\" class=\"RegTable\" style=\"text-align:center;\"><tr "
        "style=\"background-color:#F7FFFF;color:#336699;\"><td colspan=\"2\"><b>" +
        (chosenTerm ? TermText(*chosenTerm) : std::string()) + "</b></td>";
    for (const TReportClass& item : report.Classes) html += "<td>" + HtmlEscape(item.Name) + "</td>";
    html += "</tr>";

    const std::size_t categoryCount = report.Categories.size(), classCount = report.Classes.size();
    // Each week's date cell spans one row per category plus the total row, so 3 categories with
    // totals give rowspan 4.
    const std::string rowSpan = std::to_string(categoryCount + (report.HasTotals() ? 1 : 0));
    for (std::size_t w = 0; w < report.Weeks.size(); ++w) {
        const TReportWeek& week = report.Weeks[w];
        for (std::size_t c = 0; c < categoryCount; ++c) {
            // Only a week's first category row opens with the date cell; the later rows and the
            // total row start at the category cell and rely on its rowspan.
            if (c == 0) {
                html += week.Current
                            ? "<tr><td style=\"background-color:#F7FFFF;color:#336699;font-weight:bold;\" "
                              "rowspan=\""
                            : "<tr><td style=\"background-color:#F7FFFF;color:#336699;\" rowspan=\"";
                html += rowSpan + "\">";
                // A week number of 0 or less shows only the week's Monday and last school day.
                if (week.Number > 0) html += "第" + std::to_string(week.Number) + "周<br>";
                html += week.Monday.Iso() + "<br>" + week.LastSchoolDay.Iso() + "</td>";
            } else {
                html += "<tr>";
            }
            const bool odd = c % 2 == 0;  // 1st, 3rd, ... category
            html += odd ? "<td style=\"background-color:#F7FFFF;color:#336699;\">"
                        : "<td style=\"background-color:#ECFFFF;color:#336699;\">";
            html += HtmlEscape(report.Categories[c].Name) + "</td>";
            for (std::size_t k = 0; k < classCount; ++k) {
                html += odd ? "<td>" : "<td style=\"background-color:#FAFAFA;\">";
                // Cell k lines up with header column k, because both walk report.Classes in the
                // same order.
                html += FormatHundredths(report.Average(w, c, k)) + "</td>";
            }
            html += "</tr>";
        }
        if (report.HasTotals()) {
            // The total row has just its label cell before the classes, because the date cell
            // above already covers the first column.
            html += "<tr style=\"background-color:#F7FFFF;color:#336699;\"><td>汇总</td>";
            for (std::size_t k = 0; k < classCount; ++k)
                html += "<td>" + FormatHundredths(report.Total(w, k)) + "</td>";
            html += "</tr>";
        }
    }
    html += "</table></td></tr>";
    html += "</table></td></tr></table>";
    return html;
}

}  // namespace orvanta
