// The home page's weekly table: one grade's marks in one category over the school week of a date,
// with the category, grade, date and school-week selectors above it.
#include <cstdlib>
#include <exception>
#include <vector>

#include "base/text_helpers.h"
#include "school/rights.h"
#include "school/weekly_table.h"
#include "web/web_service.h"
#include "web/week_view_helpers.h"

namespace orvanta {

namespace {

// Opens a selector up to its name attribute; each use appends the name, id and change handler.
constexpr const char* kSelectStyle = "<select style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"";

// Average and detail of a per-period cell (periods 1 and 3 scored 8 and 9): "8.5" and
// "第1节:8&nbsp;&nbsp;第3节:9".
void PerPeriodSummary(const std::vector<TMarkEntry>& marks, std::string& average, std::string& detail) {
    // detail is rebuilt from scratch, with the separator placed only between entries.
    detail.clear();
    for (const TMarkEntry& mark : marks) {
        if (!detail.empty()) detail += "&nbsp;&nbsp;";
        detail += "第" + std::to_string(mark.Period) + "节:" + mark.Score;
    }
    average = FormatHundredths(AverageScore(marks));
}

}  // namespace

std::string TWebService::BuildHomePage(int userId, const TRequestParams& params) {
    const TLayoutSettings& layout = State_.Layout;
    TSchoolContext school = State_.School();
    TWeeklyTable table;
    try {
        // Missing ids are passed as 0. The read settles which category, grade and date are shown,
        // and the selectors below mark those as chosen.
        table = ReadWeeklyTable(school, ReadRights(school, userId), static_cast<int>(params.IntValue("CategoryID", 0)),
                                static_cast<int>(params.IntValue("GradeID", 0)), PostedDateOrToday(params, "CreateDate"));
    } catch (const std::exception& error) {
        State_.MainDb->LogError(std::string("周评分表读取失败：") + error.what());
        // A failed read is logged and replaced by a fixed fragment instead of a partial table.
        return kReadFailureFragment;
    }
    // The ISO weekday of the chosen date (Monday is 1) matches the column index p below, so that
    // day's column is bold.
    const int chosenWeekday = table.Date.IsoWeekday();
    const TGradeList& grades = *school.Grades;

    std::string html;
    html.reserve(16384);
    html += "<table width=\"" + std::to_string(layout.TableWidth) + "\" cellpadding=2 border=0>";
    html += "<tr><td><table width=\"100%\"><tr><td>";
    html += kSelectStyle;
    html += "selCategory\" id=\"selCategory\" onchange=\"LoadHomePage();return false;\">";
    for (const TCategoryChoice& category : table.Categories)
        AppendOption(html, category.CategoryID == table.CategoryID, std::to_string(category.CategoryID),
                     HtmlEscape(category.Name) + (category.Visibled ? "" : "*"));
    if (table.Categories.empty()) html += "<option value=\"\">N/A</option>";
    html += "</select>&nbsp;&nbsp;";

    html += kSelectStyle;
    html += "selGrade\" id=\"selGrade\" onchange=\"LoadHomePage();return false;\">";
    for (const TGradeChoice& grade : table.Grades)
        AppendOption(html, grade.GradeID == table.GradeID, std::to_string(grade.GradeID), HtmlEscape(grade.Name));
    html += "</select>&nbsp;&nbsp;";

    html += "<input type=\"text\" id=\"txtCreateDate\" name=\"txtCreateDate\" "
            "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
            table.Date.Iso() + "\">";
    html += ImageButton("btnDateGo", "datego.gif", "datego-over.gif", 20, 20,
                        "if(isValidDate('txtCreateDate','日期有误。'))LoadHomePage();return false;");
    html += "&nbsp;&nbsp;";

    // Picking a week copies its Monday into the date box and reloads, so the date is what decides
    // the week shown.
    html += "<select style=\"width:150px;vertical-align:middle;font-weight:bold;\" name=\"selSchoolWeek\" "
            "id=\"selSchoolWeek\" onchange=\"document.getElementById('txtCreateDate').value=this.value;"
            "LoadHomePage();return false;\">";
    const TSchoolTerm& term = table.Term;
    // A TermNumber of 0 stands for no term and gets a single N/A option. Otherwise the first
    // option is the term start, never preselected, followed by the numbered weeks with ChosenWeek
    // selected.
    if (term.TermNumber != 0) {
        AppendOption(html, false, term.Start.Iso(),
                     HtmlEscape(term.Name) + " 第" + std::to_string(term.TermNumber) + "学期");
        int week = 1;
        for (const TDate& weekMonday : term.WeekMondays()) {
            AppendOption(html, week == table.ChosenWeek, weekMonday.Iso(),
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

    // Splits the table width evenly over the day columns plus the name column; with integer
    // division, 800 over 5 days gives 133.
    const std::string width = std::to_string(layout.TableWidth / (table.DayCount + 1));
    html += "<tr><td><table width=\"100%\" class=\"RegTable\" style=\"text-align:center;\"><tr "
            "style=\"background-color:#F7FFFF;color:#336699;\"><td width=\"" +
            width + "px\"></td>";
    for (int p = 1; p <= table.DayCount; ++p) {
        std::string style = "width:" + width + "px;";
        if (p == chosenWeekday) style += "font-weight:bold;";
        // DayNames is indexed from 0 while p counts from 1; the date under each name is the
        // table's Monday plus p-1 days.
        html += "<td style=\"" + style + "\">" + DayNames[static_cast<std::size_t>(p - 1)] + "<br>" +
                table.Monday.AddDays(p - 1).Iso() + "</td>";
    }

    const std::string gradeName = HtmlEscape(table.GradeName);
    for (const TWeeklyTableRow& row : table.Rows) {
        html += "<tr><td style=\"background-color:#F7FFFF;color:#336699;\">" +
                ClassDisplayName(grades, layout.ClassNameStyle, 0, gradeName, std::to_string(row.NO), true,
                                 HtmlEscape(row.Name)) +
                "</td>";
        for (int p = 1; p <= table.DayCount; ++p) {
            const std::vector<TMarkEntry>& marks = row.Days[static_cast<std::size_t>(p - 1)];
            const bool bold = p == chosenWeekday;
            if (row.Masked) {
                // Styled as a cell with marks, whether or not the class has any: the reader learns nothing.
                if (table.PerPeriod)
                    html += bold ? "<td style=\"font-weight:bold;color:#336699;\">*</td>"
                                 : "<td style=\"color:#336699;\">*</td>";
                else
                    html += bold ? "<td style=\"font-weight:bold;\">*</td>" : "<td>*</td>";
            } else if (marks.empty()) {
                html += "<td></td>";
            } else if (table.PerPeriod) {
                std::string average, detail;
                // A per-period cell shows the average as a link whose click displays the
                // per-period detail for five seconds.
                PerPeriodSummary(marks, average, detail);
                html += bold ? "<td style=\"font-weight:bold;color:#336699;\">" : "<td style=\"color:#336699;\">";
                html += "<a href=\"#\" onclick=\"ShowMessage('" + detail + "',5000)\">" + average + "</a></td>";
            } else {
                // Other categories list every mark of the day separated by spaces, whereas the app
                // reply sends only the last one.
                html += bold ? "<td style=\"font-weight:bold;\">" : "<td>";
                for (std::size_t i = 0; i < marks.size(); ++i) {
                    if (i > 0) html += ' ';
                    html += marks[i].Score;
                }
                html += "</td>";
            }
        }
        html += "</tr>";
    }
    // Closes the last class row and the nested tables opened above.
    html += "</tr></table></td></tr></table>";
    return html;
}

}  // namespace orvanta
