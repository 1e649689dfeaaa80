/*
 * Serves Duty.htm. For a signed-in user it reads the day's scoring items under the user's rights,
 * the classes not yet scored for each and the marks already given. It renders a filter form, a
 * summary, an overview of items and one block per item. CreateDate, CategoryID, Period and GradeID
 * become a TUnscoredFilter, and the previous and next day links carry the same filter, so paging
 * keeps the other choices. Each item is keyed by category and period, and that key ties the
 * overview's links to the item's block, count span and tables.
 */
#include "web/duty_routes.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "school/rights.h"
#include "web/fragment_markup.h"
#include "web/http_server.h"
#include "web/program_page.h"
#include "web/sign_in.h"
#include "web/week_view_helpers.h"

namespace orvanta {

namespace {

// Target of the sign-in redirect and of the day links; the form's action repeats the name as
// literal text.
constexpr const char* kPageName = "Duty.htm";
constexpr const char* kHeadingStyle = "background-color:#F7FFFF;color:#336699;";

// Gives 0 when the parameter is absent. A number outside int gives -1 instead of being cast, a
// cast that would turn 4294967297 into 1.
int IdValue(const TRequestParams& params, std::string_view name) {
    const long long value = params.IntValue(name, 0);
    return value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()
               ? -1
               : static_cast<int>(value);
}

// A class caption on one line (in a list of classes) or on its lines (in a table cell).
std::string CaptionHtml(const std::string& caption, const char* lineBreak) {
    return ReplaceAll(HtmlEscape(caption), "\r\n", lineBreak);
}

// A hidden item gets a trailing * and a per-period item its period: name Tidy, hidden, period 3
// reads "Tidy* 第3节".
std::string ItemTitle(const std::string& name, bool visible, bool perPeriod, int period) {
    std::string title = HtmlEscape(name) + (visible ? "" : "*");
    if (perPeriod) title += " 第" + std::to_string(period) + "节";
    return title;
}

// Category 12 and period 3 give "12-3". The key names the item's block, its count span and its
// tables, and the overview links to the block by it.
std::string ItemKey(int categoryId, int period) {
    return std::to_string(categoryId) + "-" + std::to_string(period);
}

// The page again with another day and the same choices.
std::string DayLink(const char* id, const TUnscoredFilter& filter, const TDate& day, const char* text) {
    return std::string("<a style=\"vertical-align:middle;\" id=\"") + id + "\" href=\"" + kPageName +
           "?CreateDate=" + day.Iso() + "&amp;CategoryID=" + std::to_string(filter.CategoryID) +
           "&amp;Period=" + std::to_string(filter.Period) + "&amp;GradeID=" + std::to_string(filter.GradeID) +
           "\">" + text + "</a>";
}

std::string FormHtml(const TUnscoredDay& day, const TUnscoredFilter& filter) {
    // A GET form whose field names match the parameters UnscoredFilterOf reads, so submitting it
    // brings the page back with those choices.
    std::string html =
        "<form id=\"DutyForm\" name=\"DutyForm\" method=\"get\" action=\"Duty.htm\">"
        "<table width=\"100%\"><tr><td align=\"left\">";
    html += DayLink("lnkDutyPrevDay", filter, day.Day.AddDays(-1), "前一天") + " ";
    html +=
        "<input type=\"text\" id=\"txtDutyDate\" name=\"CreateDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
        day.Day.Iso() + "\"> ";
    html += DayLink("lnkDutyNextDay", filter, day.Day.AddDays(1), "后一天") + "&nbsp;&nbsp;";

    html +=
        "<select style=\"width:110px;vertical-align:middle;font-weight:bold;\" name=\"CategoryID\" "
        "id=\"selDutyCategory\">";
    // 0 stands for all categories; a posted id that is not in the list marks no option at all.
    AppendOption(html, filter.CategoryID == 0, "0", "全部项目");
    for (const TCategoryChoice& category : day.Categories)
        AppendOption(html, category.CategoryID == filter.CategoryID, std::to_string(category.CategoryID),
                     HtmlEscape(category.Name) + (category.Visibled ? "" : "*"));
    html += "</select>&nbsp;&nbsp;";

    // A period outside 1..MaxPeriodPerDay counts as all periods: with 8 periods a day, Period 9
    // selects 全部节次.
    const bool onePeriod = filter.Period >= 1 && filter.Period <= day.MaxPeriodPerDay;
    html +=
        "<select style=\"width:90px;vertical-align:middle;font-weight:bold;\" name=\"Period\" "
        "id=\"selDutyPeriod\">";
    AppendOption(html, !onePeriod, "0", "全部节次");
    for (int period = 1; period <= day.MaxPeriodPerDay; ++period)
        AppendOption(html, onePeriod && period == filter.Period, std::to_string(period),
                     "第" + std::to_string(period) + "节");
    html += "</select>&nbsp;&nbsp;";

    html +=
        "<select style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"GradeID\" "
        "id=\"selDutyGrade\">";
    AppendOption(html, filter.GradeID == 0, "0", "全部年级");
    for (const TGradeChoice& grade : day.Grades)
        AppendOption(html, grade.GradeID == filter.GradeID, std::to_string(grade.GradeID),
                     HtmlEscape(grade.Name));
    html += "</select>&nbsp;&nbsp;";
    html += ImageButton("btnDutyGo", "search.gif", "search-over.gif", 60, 20,
                        "document.DutyForm.submit();return false;");
    return html + "</td></tr></table></form>";
}

std::string SummaryHtml(const TUnscoredDay& day) {
    std::string html = "<div id=\"divDutySummary\" style=\"font-size:14px;margin:6px 0;text-align:left;\">" +
                       day.Day.Iso() + " " + DayName(day.Day) + "　";
    // Three cases: not a school day, no items, or the counts. The unscored total is red above 0
    // and green at 0, and the scored count is every mark of the day.
    if (!day.SchoolDay)
        html += "不是上课日（不在学期内，或不是每周的上课日），没有要评分的项目。";
    else if (day.Items.empty())
        html += "没有可以评分的项目。";
    else
        html += "未评分 <b id=\"spnDutyTotal\" style=\"color:" +
                std::string(day.Total > 0 ? "#CC0000" : "#008000") + ";\">" + std::to_string(day.Total) +
                "</b> 项，已评分 <b id=\"spnDutyScored\">" + std::to_string(day.Marks.size()) + "</b> 项。";
    return html + "</div>";
}

std::string UnscoredTable(const TDueItem& item, const std::string& key) {
    // A zero count gives a one-line note instead of the table, whatever item.Grades holds.
    if (item.Count == 0) return "<div style=\"color:#008000;margin:2px 0;\">全部已评分。</div>";
    std::string html = "<table width=\"100%\" class=\"RegTable\" id=\"tblDutyUnscored-" + key +
                       "\"><tr style=\"" + kHeadingStyle +
                       "\"><td width=\"90\">年级</td><td>未评分班级</td><td width=\"60\">班级数</td></tr>";
    for (const TUnscoredGrade& grade : item.Grades) {
        html += "<tr><td style=\"" + std::string(kHeadingStyle) + "\">" + HtmlEscape(grade.Name) +
                "</td><td style=\"text-align:left;\">";
        for (std::size_t i = 0; i < grade.Classes.size(); ++i) {
            if (i > 0) html += "、";
            html += "<span class=\"DutyClass\">" + CaptionHtml(grade.Classes[i].Name, " ") + "</span>";
        }
        // The count column is the number of classes listed in that grade's row.
        html +=
            "</td><td style=\"text-align:center;\">" + std::to_string(grade.Classes.size()) + "</td></tr>";
    }
    return html + "</table>";
}

std::string ScoredTable(const TUnscoredDay& day, const TDueItem& item, const std::string& key) {
    std::string rows;
    for (const TCurrentMark& mark : day.Marks) {
        // Marks of other items are skipped; an item without marks gets no table at all, heading
        // included.
        if (mark.CategoryID != item.CategoryID || mark.Period != item.Period) continue;
        rows += "<tr><td>" + CaptionHtml(mark.ClassName, "<br>") + "</td><td>" + HtmlEscape(mark.Score) +
                "</td><td>" +
                (mark.MarkerName.empty() ? "<font color=gray>（不详）</font>" : HtmlEscape(mark.MarkerName)) +
                "</td><td>" + mark.MarkDateTime + "</td></tr>";
    }
    if (rows.empty()) return {};
    return "<table width=\"100%\" class=\"RegTable\" id=\"tblDutyScored-" + key +
           "\" style=\"text-align:center;margin-top:4px;\"><tr style=\"" + kHeadingStyle +
           "\"><td>已评分班级</td><td width=\"70\">分数</td><td width=\"120\">评分人</td><td "
           "width=\"150\">评分时间</td></tr>" +
           rows + "</table>";
}

// Every item on one line each, for the glance before the details: its unscored and scored counts, its
// name leading to its block.
std::string OverviewTable(const TUnscoredDay& day) {
    // With zero or one item no overview is written.
    if (day.Items.size() < 2) return {};
    std::string html =
        "<table class=\"RegTable\" id=\"tblDutyOverview\" style=\"text-align:center;margin:4px 0 "
        "0 0;\"><tr style=\"" +
        std::string(kHeadingStyle) +
        "\"><td width=\"160\">评分项目</td><td width=\"70\">未评分</td><td width=\"70\">已评分</td></tr>";
    for (const TDueItem& item : day.Items) {
        const std::string key = ItemKey(item.CategoryID, item.Period);
        // Matches marks exactly as ScoredTable does, so each count equals the rows in that item's
        // scored table.
        const auto scored = std::count_if(day.Marks.begin(), day.Marks.end(), [&](const TCurrentMark& mark) {
            return mark.CategoryID == item.CategoryID && mark.Period == item.Period;
        });
        html += "<tr><td style=\"text-align:left;\"><a href=\"#divDutyItem-" + key + "\">" +
                ItemTitle(item.Name, item.Visible, item.PerPeriod, item.Period) +
                "</a></td><td style=\"color:" + (item.Count > 0 ? "#CC0000;font-weight:bold;" : "#008000;") +
                "\">" + std::to_string(item.Count) + "</td><td>" + std::to_string(scored) + "</td></tr>";
    }
    return html + "</table>";
}

std::string ItemsHtml(const TUnscoredDay& day) {
    std::string html;
    for (const TDueItem& item : day.Items) {
        const std::string key = ItemKey(item.CategoryID, item.Period);
        // This id is the target of the overview's #divDutyItem-key link.
        html += "<div class=\"DutyItem\" id=\"divDutyItem-" + key +
                "\" style=\"margin:12px 0;text-align:left;\">";
        html += "<div style=\"font-weight:bold;color:#336699;margin:4px 0;\">" +
                ItemTitle(item.Name, item.Visible, item.PerPeriod, item.Period) +
                "　<span class=\"DutyCount\" id=\"spnDutyCount-" + key +
                "\" style=\"color:" + (item.Count > 0 ? "#CC0000" : "#008000") + ";\">未评分 " +
                std::to_string(item.Count) + "</span></div>";
        html += UnscoredTable(item, key) + ScoredTable(day, item, key) + "</div>";
    }
    return html;
}

}  // namespace

TUnscoredFilter UnscoredFilterOf(const TRequestParams& params) {
    TUnscoredFilter filter;
    filter.Day = PostedDateOrToday(params, "CreateDate");
    filter.CategoryID = IdValue(params, "CategoryID");
    filter.Period = IdValue(params, "Period");
    filter.GradeID = IdValue(params, "GradeID");
    return filter;
}

void ServeDutyPage(THttpSeverBase& host, TRequestContext& context) {
    // Guests are redirected to sign-in, with Duty.htm passed along, before any school data is
    // read.
    if (!THttpSeverBase::IsOnline(context)) {
        RedirectGuestToSignIn(context, kPageName);
        return;
    }
    TSchoolContext school = host.State().School();
    // Rights are read before the day because ReadUnscoredClasses takes them together with the
    // filter.
    const TUserRights rights = ReadRights(school, THttpSeverBase::UserNumber(context));
    const TUnscoredFilter filter = UnscoredFilterOf(context.Params);
    const TUnscoredDay day = ReadUnscoredClasses(school, rights, filter);

    const std::string typed = Trim(context.Params.Value("CreateDate"));
    // The page is at least 800 pixels wide, whatever the layout width.
    std::string body = "<table width=\"" + std::to_string(std::max(host.State().Layout.TableWidth, 800)) +
                       "\" cellpadding=2 border=0><tr><td>" + FormHtml(day, filter) + "</td></tr><tr><td>";
    // The note appears only when the box held text that PostedDate could not read; an empty box
    // shows the day without a note.
    if (!typed.empty() && !PostedDate(context.Params, "CreateDate"))
        body +=
            "<div id=\"divDutyDateNote\" style=\"text-align:left;\"><font color='red'>日期有误，请按 "
            "yyyy-MM-dd "
            "填写；下面是今天的情况。</font></div>";
    body += SummaryHtml(day) + OverviewTable(day) + ItemsHtml(day) + "</td></tr></table>";

    host.WriteResponse(ProgramPage(host.State().Layout.UnitName, "未评分一览", "Duty-Title.gif", body), true, context);
}

}  // namespace orvanta
