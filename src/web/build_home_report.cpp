// The report below the weekly table: the average score of every class of a grade in each chosen
// category, week by week, with a total row when several categories are chosen.
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "base/text_helpers.h"
#include "storage/orvanta_db.h"
#include "web/web_service.h"
#include "web/week_view_helpers.h"

namespace orvanta {

namespace {

// A posted range may span a whole school year or more; beyond this many weeks it is cut short so that
// one request cannot hold the connection lock for an unbounded number of average queries.
constexpr int kMaxReportWeeks = 60;

struct TReportRange {
    TDate First, Last;     // the dates shown in the date boxes
    bool Numbered = false; // weeks of a posted range carry their number
};

// The home page's date gives its week; without one, a valid posted range; without either, this week.
TReportRange ChooseRange(const TRequestParams& params, int maxDays) {
    TReportRange range;
    if (auto current = PostedDate(params, "ReportCurDate")) {
        range.First = current->Monday();
        range.Last = range.First.AddDays(maxDays - 1);
        return range;
    }
    const auto start = PostedDate(params, "ReportStartDate");
    const auto end = PostedDate(params, "ReportEndDate");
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

}  // namespace

std::string TWebService::BuildHomeReport(int /*userId*/, const TRequestParams& params) {
    const TLayoutSettings& layout = State_.Layout;
    const int maxDays = std::clamp(layout.MaxDayPerWeek, 1, 7);
    const auto gradeList = State_.Lists.Grades.Get();
    const auto categoryList = State_.Lists.Categories.Get();
    const auto classList = State_.Lists.Classes.Get();
    const TReportRange range = ChooseRange(params, maxDays);
    const TDate today = TDate::Today();

    int gradeId = static_cast<int>(params.IntValue("ReportCurGradeID", 0));
    if (gradeId <= 0) gradeId = static_cast<int>(params.IntValue("ReportGradeID", 0));
    if (gradeId <= 0 && !gradeList->Empty()) gradeId = gradeList->Item(0).GradeID;

    std::vector<int> requested;
    for (const std::string& value : params.Values("ReportCategory")) requested.push_back(ToInt(Trim(value)));
    const int homeCategory = static_cast<int>(params.IntValue("ReportCurCategoryID", 0));
    if (homeCategory > 0 && std::find(requested.begin(), requested.end(), homeCategory) == requested.end())
        requested.push_back(homeCategory);
    // Hidden categories are never reported, even when asked for.
    std::vector<const TCategory*> categories;
    for (const TCategory& category : *categoryList)
        if (category.Visibled &&
            std::find(requested.begin(), requested.end(), category.CategoryID) != requested.end())
            categories.push_back(&category);

    std::vector<const TClass*> classes;
    for (const TClass& item : *classList)
        if (item.GradeID == gradeId) classes.push_back(&item);

    // The term select remembers a term chosen for a posted range and names it above the table.
    const std::string chosenTerm = range.Numbered ? Trim(params.Value("ReportSchoolWeek")) : std::string();
    std::string heading;

    TSQLite3DB& db = State_.MainDb->Connection();
    std::string html;
    html.reserve(16384);
    {
        TLockedTransaction transaction(db, TTransactionKind::Deferred);
        html += "<table width=\"" + std::to_string(layout.TableWidth) + "\" cellpadding=2 border=0><tr><td>";
        html += "<table width=\"100%\">";
        html += "<tr><td><select style=\"width:100px;vertical-align:middle;font-weight:bold;\" "
                "name=\"selReportGrade\" id=\"selReportGrade\">";
        for (const TGrade& grade : *gradeList)
            AppendOption(html, grade.GradeID == gradeId, std::to_string(grade.GradeID), HtmlEscape(grade.Name));
        html += "</select>&nbsp;&nbsp;";

        html += "<select style=\"width:150px;vertical-align:middle;font-weight:bold;\" name=\"selReportSchoolWeek\" "
                "id=\"selReportSchoolWeek\" onchange=\"selectReportSchoolWeek(this.value);return false;\">";
        const TDate thisMonday = today.Monday();
        const std::string thisWeek = thisMonday.Iso() + "`" + thisMonday.AddDays(maxDays - 1).Iso();
        AppendOption(html, !chosenTerm.empty() && chosenTerm == thisWeek, thisWeek, "N/A");
        auto rows = db.Query(
            "select AnnualID,Name,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate from Annual order by Name "
            "COLLATE chinese_asc,AnnualID desc;");
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
            const std::string name = HtmlEscape(rows->ReadTextOrEmpty(1));
            for (int term = 1; term <= 2; ++term) {
                const double start = rows->ReadFloat(2 * term), end = rows->ReadFloat(2 * term + 1);
                if (!(start > 0 && end > 0)) continue;
                const TDate first = TDate::FromJulian(start), last = TDate::FromJulian(end);
                if (first > last) continue;
                const std::string value = first.Iso() + "`" + last.Iso();
                const std::string text = name + " 第" + std::to_string(term) + "学期";
                const bool selected = !chosenTerm.empty() && value == chosenTerm;
                if (selected && heading.empty()) heading = text;
                AppendOption(html, selected, value, text);
            }
        }
        html += "</select>&nbsp;&nbsp;";

        html += "<input type=\"text\" id=\"txtReportStartDate\" name=\"txtReportStartDate\" "
                "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
                range.First.Iso() + "\"> ";
        html += "<font color=gray>-</font> <input type=\"text\" id=\"txtReportEndDate\" name=\"txtReportEndDate\" "
                "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
                range.Last.Iso() + "\">&nbsp;&nbsp;";
        html += ImageButton("btnReportDateGo", "search.gif", "search-over.gif", 60, 20,
                            "LoadHomePageReport('','','');return false;");
        html += "</td></tr>";

        html += "<tr><td height=\"30px\">";
        for (const TCategory& category : *categoryList) {
            if (!category.Visibled) continue;
            const bool chosen = std::find(categories.begin(), categories.end(), &category) != categories.end();
            html += chosen ? " <input type=\"checkbox\" checked=true value=\"" : " <input type=\"checkbox\" value=\"";
            html += std::to_string(category.CategoryID) + "\" id=\"chkReportCategory\" name=\"chkReportCategory\">" +
                    HtmlEscape(category.Name);
        }
        html += "</td></tr>";
        transaction.Commit();
    }

    if (classes.empty() || categories.empty()) return html;

    std::vector<TDate> mondays;
    for (TDate monday = range.First.Monday(); monday <= range.Last.Monday() &&
                                              static_cast<int>(mondays.size()) < kMaxReportWeeks;
         monday = monday.AddDays(7))
        mondays.push_back(monday);

    // average[week][category][class]; values not computed stay 0.
    const std::size_t categoryCount = categories.size(), classCount = classes.size();
    std::vector<double> averages(mondays.size() * categoryCount * classCount, 0.0);
    auto average = [&](std::size_t week, std::size_t category, std::size_t item) -> double& {
        return averages[(week * categoryCount + category) * classCount + item];
    };

    try {
        // Copying the range's marks once keeps the many small average queries off the Mark table; the
        // lock keeps other threads' work out of this transaction while the copy exists.
        TLockedTransaction transaction(db, TTransactionKind::Immediate);
        const std::string table = "Kzw" + NewGuidText();
        db.Execute("CREATE TEMP TABLE " + table +
                   " AS select MarkID,Score,CategoryID,ClassID,Period,CreateDate from Mark where (" +
                   SqlDay(mondays.front()) + "<=date(CreateDate) and date(CreateDate)<=" +
                   SqlDay(mondays.back().AddDays(6)) + ");");
        for (std::size_t w = 0; w < mondays.size(); ++w) {
            const std::string weekSpan = "(" + SqlDay(mondays[w]) + "<=date(CreateDate) and date(CreateDate)<=" +
                                         SqlDay(mondays[w].AddDays(maxDays - 1)) + ");";
            for (std::size_t c = 0; c < categoryCount; ++c) {
                const std::string periods = categories[c]->Optional ? " and Period>0 " : " and Period=0 ";
                for (std::size_t k = 0; k < classCount; ++k)
                    average(w, c, k) = db.QueryFloat("select avg(Score) from " + table + " where CategoryID=" +
                                                     std::to_string(categories[c]->CategoryID) + periods +
                                                     " and ClassID=" + std::to_string(classes[k]->ClassID) +
                                                     " and " + weekSpan);
            }
        }
        db.Execute("drop table if exists " + table + ";");
        transaction.Commit();
    } catch (const std::exception&) {
        // The transaction's rollback drops the copy; the report shows 0 for what was not computed.
    }

    html += "<tr><td><table width=\"100%\" class=\"RegTable\" style=\"text-align:center;\"><tr "
            "style=\"background-color:#F7FFFF;color:#336699;\"><td colspan=\"2\"><b>" +
            heading + "</b></td>";
    for (const TClass* item : classes) html += "<td>" + HtmlEscape(item->Name) + "</td>";
    html += "</tr>";

    const bool withTotal = categoryCount > 1;
    const std::string rowSpan = std::to_string(categoryCount + (withTotal ? 1 : 0));
    for (std::size_t w = 0; w < mondays.size(); ++w) {
        const TDate monday = mondays[w];
        const TDate end = monday.AddDays(maxDays - 1);
        const bool current = monday <= today && today <= end;
        for (std::size_t c = 0; c < categoryCount; ++c) {
            if (c == 0) {
                html += current ? "<tr><td style=\"background-color:#F7FFFF;color:#336699;font-weight:bold;\" rowspan=\""
                                : "<tr><td style=\"background-color:#F7FFFF;color:#336699;\" rowspan=\"";
                html += rowSpan + "\">";
                if (range.Numbered) html += "第" + std::to_string(w + 1) + "周<br>";
                html += monday.Iso() + "<br>" + end.Iso() + "</td>";
            } else {
                html += "<tr>";
            }
            const bool odd = c % 2 == 0;  // 1st, 3rd, ... category
            html += odd ? "<td style=\"background-color:#F7FFFF;color:#336699;\">"
                        : "<td style=\"background-color:#ECFFFF;color:#336699;\">";
            html += HtmlEscape(categories[c]->Name) + "</td>";
            for (std::size_t k = 0; k < classCount; ++k) {
                html += odd ? "<td>" : "<td style=\"background-color:#FAFAFA;\">";
                html += FormatHundredths(average(w, c, k)) + "</td>";
            }
            html += "</tr>";
        }
        if (withTotal) {
            html += "<tr style=\"background-color:#F7FFFF;color:#336699;\"><td>汇总</td>";
            for (std::size_t k = 0; k < classCount; ++k) {
                double sum = 0;
                for (std::size_t c = 0; c < categoryCount; ++c) sum += average(w, c, k);
                html += "<td>" + FormatHundredths(sum) + "</td>";
            }
            html += "</tr>";
        }
    }
    html += "</table></td></tr>";
    html += "</table></td></tr></table>";
    return html;
}

}  // namespace orvanta
