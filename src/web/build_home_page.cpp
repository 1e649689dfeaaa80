// The home page's weekly table: one grade's marks in one category over the school week of a date,
// with the category, grade, date and school-week selectors above it.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "base/text_helpers.h"
#include "storage/orvanta_db.h"
#include "web/web_service.h"
#include "web/week_view_helpers.h"

namespace orvanta {

namespace {

constexpr const char* kSelectStyle = "<select style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"";

struct TClassRow {
    int ClassID = 0;
    std::string DisplayName;  // HTML
    std::vector<std::string> Cells;  // one per day: " period-score ..." or " score ..."
};

// Average and detail of a per-period cell (" 1-8 3-9"): "8.5" and "第1节:8&nbsp;&nbsp;第3节:9".
void PerPeriodSummary(const std::string& cell, std::string& average, std::string& detail) {
    double sum = 0;
    int count = 0;
    detail.clear();
    for (const std::string& entry : SplitByChar(Trim(cell), ' ')) {
        if (entry.empty()) continue;
        const std::size_t hyphen = entry.find('-');
        const std::string period = entry.substr(0, hyphen);
        const std::string score = hyphen == std::string::npos ? std::string() : entry.substr(hyphen + 1);
        char* end = nullptr;
        const double value = std::strtod(score.c_str(), &end);
        sum += (!score.empty() && end && *end == '\0') ? value : 0;
        ++count;
        if (!detail.empty()) detail += "&nbsp;&nbsp;";
        detail += "第" + period + "节:" + score;
    }
    average = FormatHundredths(count > 0 ? sum / count : 0);
}

}  // namespace

std::string TWebService::BuildHomePage(int /*userId*/, const TRequestParams& params) {
    const TLayoutSettings& layout = State_.Layout;
    const int maxDays = std::clamp(layout.MaxDayPerWeek, 1, 7);
    int categoryId = static_cast<int>(params.IntValue("CategoryID", 0));
    int gradeId = static_cast<int>(params.IntValue("GradeID", 0));
    const TDate chosen = PostedDateOrToday(params, "CreateDate");
    const int chosenWeekday = chosen.IsoWeekday();
    const TDate monday = chosen.Monday();
    const auto grades = State_.Lists.Grades.Get();

    TSQLite3DB& db = State_.MainDb->Connection();
    std::optional<TLockedTransaction> transaction;
    try {
        transaction.emplace(db, TTransactionKind::Deferred);
        std::string html;
        html.reserve(16384);
        html += "<table width=\"" + std::to_string(layout.TableWidth) + "\" cellpadding=2 border=0>";
        html += "<tr><td><table width=\"100%\"><tr><td>";
        html += kSelectStyle;
        html += "selCategory\" id=\"selCategory\" onchange=\"LoadHomePage();return false;\">";

        // Leaf categories only: a parent category is a heading, not something scored.
        bool perPeriod = false;
        bool anyCategory = false;
        for (int visible = 1; visible >= 0; --visible) {
            auto rows = db.Query("select CategoryID,Name,Optional from Category where Visibled=" +
                                 std::to_string(visible) +
                                 " and CategoryID not in (select ParentID from Category) order by ViewIndex,CategoryID;");
            for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
                const int id = static_cast<int>(rows->ReadInteger(0));
                if (categoryId == 0) categoryId = id;
                const bool selected = id == categoryId;
                if (selected) perPeriod = rows->ReadInteger(2) != 0;
                AppendOption(html, selected, std::to_string(id),
                             HtmlEscape(rows->ReadTextOrEmpty(1)) + (visible ? "" : "*"));
                anyCategory = true;
            }
        }
        if (!anyCategory) html += "<option value=\"\">N/A</option>";
        html += "</select>&nbsp;&nbsp;";

        html += kSelectStyle;
        html += "selGrade\" id=\"selGrade\" onchange=\"LoadHomePage();return false;\">";
        std::string gradeName;
        {
            auto rows = db.Query(
                "select GradeID,Name from Grade where Visibled=1 order by SchoolSystemID,ViewIndex,Name COLLATE "
                "chinese_asc,GradeID");
            for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
                const int id = static_cast<int>(rows->ReadInteger(0));
                if (gradeId == 0) gradeId = id;
                const bool selected = id == gradeId;
                const std::string name = HtmlEscape(rows->ReadTextOrEmpty(1));
                if (selected) gradeName = name;
                AppendOption(html, selected, std::to_string(id), name);
            }
        }
        html += "</select>&nbsp;&nbsp;";

        html += "<input type=\"text\" id=\"txtCreateDate\" name=\"txtCreateDate\" "
                "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
                chosen.Iso() + "\">";
        html += ImageButton("btnDateGo", "datego.gif", "datego-over.gif", 20, 20,
                            "if(isValidDate('txtCreateDate','日期有误。'))LoadHomePage();return false;");
        html += "&nbsp;&nbsp;";

        html += "<select style=\"width:150px;vertical-align:middle;font-weight:bold;\" name=\"selSchoolWeek\" "
                "id=\"selSchoolWeek\" onchange=\"document.getElementById('txtCreateDate').value=this.value;"
                "LoadHomePage();return false;\">";
        const TSchoolTerm term = State_.MainDb->FindSchoolTerm(chosen, false);
        if (term.TermNumber != 0) {
            AppendOption(html, false, term.Start.Iso(),
                         HtmlEscape(term.Name) + " 第" + std::to_string(term.TermNumber) + "学期");
            const int chosenWeek = term.WeekOf(chosen);
            int week = 1;
            for (const TDate& weekMonday : term.WeekMondays()) {
                AppendOption(html, week == chosenWeek, weekMonday.Iso(),
                             "第" + std::to_string(week) + "周 " + weekMonday.Iso());
                ++week;
            }
        } else {
            html += "<option value=\"\">N/A</option>";
        }
        html += "</select>&nbsp;&nbsp;";
        html += ImageButton("btnPrevWeek", "prevweek.gif", "prevweek-over.gif", 60, 20,
                            "if(PrevWeek())LoadHomePage();return false;");
        html += " ";
        html += ImageButton("btnNextWeek", "nextweek.gif", "nextweek-over.gif", 60, 20,
                            "if(NextWeek())LoadHomePage();return false;");
        html += "</td></tr></table></td></tr><tr style=\"height:10px;\"><td></td></tr>";

        const std::string width = std::to_string(layout.TableWidth / (maxDays + 1));
        html += "<tr><td><table width=\"100%\" class=\"RegTable\" style=\"text-align:center;\"><tr "
                "style=\"background-color:#F7FFFF;color:#336699;\"><td width=\"" +
                width + "px\"></td>";
        for (int p = 1; p <= maxDays; ++p) {
            std::string style = "width:" + width + "px;";
            if (p == chosenWeekday) style += "font-weight:bold;";
            html += "<td style=\"" + style + "\">" + DayNames[static_cast<std::size_t>(p - 1)] + "<br>" +
                    monday.AddDays(p - 1).Iso() + "</td>";
        }

        std::vector<TClassRow> classes;
        {
            auto rows = db.Query("select ClassID,NO,Name from Class where Actived=1 and GradeID=" +
                                 std::to_string(gradeId) + " order by GradeID,NO,Name COLLATE chinese_desc,ClassID;");
            for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
                TClassRow row;
                row.ClassID = static_cast<int>(rows->ReadInteger(0));
                row.DisplayName = ClassDisplayName(*grades, layout.ClassNameStyle, 0, gradeName,
                                                   std::to_string(rows->ReadInteger(1)), true,
                                                   HtmlEscape(rows->ReadTextOrEmpty(2)));
                row.Cells.assign(static_cast<std::size_t>(maxDays), std::string());
                classes.push_back(std::move(row));
            }
        }

        for (int p = 1; p <= maxDays; ++p) {
            ForEachDayMark(db, categoryId, gradeId, monday.AddDays(p - 1),
                           [&](int classId, long long period, const std::string& score) {
                               auto found = std::find_if(classes.begin(), classes.end(), [classId](const TClassRow& row) {
                                   return row.ClassID == classId;
                               });
                               if (found == classes.end()) return;
                               std::string& cell = found->Cells[static_cast<std::size_t>(p - 1)];
                               if (perPeriod) {
                                   if (period > 0) cell += " " + std::to_string(period) + "-" + score;
                               } else if (period == 0) {
                                   cell += " " + score;
                               }
                           });
        }

        for (const TClassRow& row : classes) {
            html += "<tr><td style=\"background-color:#F7FFFF;color:#336699;\">" + row.DisplayName + "</td>";
            for (int p = 1; p <= maxDays; ++p) {
                const std::string cell = Trim(row.Cells[static_cast<std::size_t>(p - 1)]);
                const bool bold = p == chosenWeekday;
                if (cell.empty()) {
                    html += "<td></td>";
                } else if (perPeriod) {
                    std::string average, detail;
                    PerPeriodSummary(cell, average, detail);
                    html += bold ? "<td style=\"font-weight:bold;color:#336699;\">" : "<td style=\"color:#336699;\">";
                    html += "<a href=\"#\" onclick=\"ShowMessage('" + detail + "',5000)\">" + average + "</a></td>";
                } else {
                    html += bold ? "<td style=\"font-weight:bold;\">" : "<td>";
                    html += cell + "</td>";
                }
            }
            html += "</tr>";
        }
        html += "</tr></table></td></tr></table>";
        transaction->Commit();
        return html;
    } catch (const std::exception& error) {
        if (transaction)
            State_.MainDb->LogAndRollBack(error, *transaction);
        else
            State_.MainDb->LogError(error.what());
        return {};
    }
}

}  // namespace orvanta
