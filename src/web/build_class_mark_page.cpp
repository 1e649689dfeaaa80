// The scoring form of the site: category, period and date selectors, one score control per active
// class of every visible grade, and the pop-up for categories scored by detailed rules.
#include <exception>
#include <string>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "school/rights.h"
#include "school/scoring_form.h"
#include "web/class_mark_markup.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

// The value is inserted as given, so callers escape it first. On key-up and blur, the scripts
// strip the first run of non-digits unless an arrow key (37 or 39) was pressed. A double click
// fills an empty or non-numeric box with the hidden Step value, or adds Step while the value is
// below the hidden Max.
std::string TextBoxControl(const std::string& id, const std::string& value) {
    return "<input type=\"text\" name=\"txtClassScore-" + id + "\" id=\"txtClassScore-" + id +
           "\" style=\"width:80px;font-weight:bold\" value=\"" + value +
           "\" onkeyup=\"if(event.keyCode!=37 && "
           "event.keyCode!=39){this.value=this.value.replace(/[^0-9]+/,'');}\" "
           "onblur=\"if(event.keyCode!=37 && "
           "event.keyCode!=39){this.value=this.value.replace(/[^0-9]+/,'');}\" "
           "ondblclick=\"if(this.value=='' || "
           "isNaN(this.value)){this.value=document.getElementById('Step').value}else{if(this.value<parseInt("
           "document."
           "getElementById('Max').value)){this.value=(parseInt(this.value)+parseInt(document.getElementById('"
           "Step')."
           "value))}}\">";
}

// ScoreOptions reports through anySelected whether any of the scale's options was marked selected
// for the stored score; the leading empty option is selected only when none was.
std::string DropDownControl(const std::string& id, const TScoreScale& scale, const std::string& storedScore) {
    bool anySelected = false;
    const std::string options = ScoreOptions(scale, storedScore, &anySelected);
    std::string control = "<select  name=\"txtClassScore-" + id + "\" id=\"txtClassScore-" + id +
                          "\" style=\"width:80px;vertical-align:middle;font-weight:bold;\">";
    AppendOption(control, !anySelected, "", "");  // the empty choice, chosen while no score is stored
    // The empty option is appended before the scale's options, so it comes first in the list.
    return control + options + "</select>";
}

// Consecutive grades of one school system form a group: the award picture alternates from group to
// group, a line parts them, and the cell backgrounds count the grades within the group.
std::string ClassPart(const TScoringForm& form, const TLayoutSettings& layout) {
    std::string part;
    const std::string perLine = std::to_string(layout.ClassNumPerLine);
    // Starting from the form's first school system means the first grade opens no new group and
    // draws no separating line.
    int schoolSystem = form.FirstSchoolSystemID;
    int award = 1;
    int gradeCounter = 0;
    bool shown = false;
    for (const TFormGrade& grade : form.Grades) {
        // The counter is incremented before a possible reset. The first grade of the opening group
        // gets 1, and the first grade of each later group gets 0.
        ++gradeCounter;
        if (grade.SchoolSystemID != schoolSystem) {
            // A separating line only goes between groups, never above the first grade shown.
            if (shown) {
                part += "<tr><td height=30 colspan=\"" + perLine +
                        "\"><br><table cellpadding=0 cellspacing=0 width=100% height=1 "
                        "background=\"/Public/Images/Other/lineBg.gif\"><tr><td></td></tr>"
                        "</table></td></tr>";
            }
            schoolSystem = grade.SchoolSystemID;
            // Flips the award picture between 1 and 2: 3-1 is 2 and 3-2 is 1.
            award = 3 - award;
            gradeCounter = 0;
        }
        part += "<tr><td colspan=\"" + perLine + "\" style=\"height:40px;\"><img src=\"award" +
                std::to_string(award) + ".gif\" align=\"absmiddle\"> " + HtmlEscape(grade.Name) +
                "</td></tr>";
        shown = true;

        // Classes fill rows of ClassNumPerLine cells; reaching that count closes the row and
        // resets column to 1.
        int column = 1;
        for (const TFormClass& item : grade.Classes) {
            if (column == 1) part += "<tr>";
            const std::string id = std::to_string(item.ClassID);
            // gradeCounter % 5 cycles the cell background through tbg0 to tbg4 across the grades
            // of a group.
            part +=
                "<td><table class=\"myTable1\" style=\"width:88px;\"><tr style=\"background-image:url(tbg" +
                std::to_string(gradeCounter % 5) + ".gif);color:#336699;\"><td>" + CaptionHtml(item.Caption) +
                "</td></tr><tr style=\"height:30px\"><td>";
            // A detailed category gets a text box whose click opens the detail pop-up, titled with
            // the category and class and given the rule count, plus a hidden field holding the
            // stored detail. Otherwise, a non-zero ControlType gives a drop-down and 0 gives the
            // free text box.
            if (form.Detailed) {
                part += "<input type=\"text\" name=\"txtClassScore-" + id + "\" id=\"txtClassScore-" + id +
                        "\" style=\"width:80px;font-weight:bold\" value=\"" + HtmlEscape(item.Score) +
                        "\" onclick=\"OpenScoreDetailDiv('<b>" + TitleTextInAttribute(form.CategoryName) +
                        " - " + TitleTextInAttribute(item.Caption) + "</b>'," + id + "," +
                        std::to_string(form.Rules.size()) + ");\">";
                part += "<input type=\"hidden\" name=\"txtClassScoreDetail-" + id +
                        "\" id=\"txtClassScoreDetail-" + id + "\" value=\"" + HtmlEscape(item.Detail) + "\">";
            } else if (form.ControlType != 0) {
                part += DropDownControl(id, form.Scale, item.Score);
            } else {
                part += TextBoxControl(id, HtmlEscape(item.Score));
            }
            part += "</td></tr></table></td>";
            if (column == layout.ClassNumPerLine) {
                part += "</tr>";
                column = 1;
            } else {
                ++column;
            }
        }
        // Closes a partly filled last row. A full last row, or a grade with no classes, leaves
        // column at 1, and that row is already closed or was never opened.
        if (column > 1) part += "</tr>";
    }
    return part;
}

}  // namespace

std::string TWebService::BuildClassMarkPage(int userId, int categoryId, const std::string& createDate,
                                            int period) {
    const TLayoutSettings& layout = State_.Layout;
    TSchoolContext school = State_.School();
    TScoringForm form;
    try {
        const TUserRights rights = ReadRights(school, userId);
        if (!rights.SignedIn()) return "203";  // only who may post gets the form
        // An unparsable date falls back to today for the read, while the date box below still
        // echoes the posted text, escaped.
        form = ReadScoringForm(school, rights, categoryId, TDate::Parse(createDate).value_or(TDate::Today()),
                               period);
    } catch (const std::exception& e) {
        // Any read failure is logged and answered with "806" instead of a partial page.
        State_.MainDb->LogError(std::string("评分页面读取失败：") + e.what());
        return "806";
    }

    std::string out = "<table width=\"" + std::to_string(layout.TableWidth) +
                      "\" cellpadding=2 border=0><tr><td><table>"
                      "<tr><td><table width=\"100%\"><tr><td style=\"width:110px;\"><select "
                      "style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"selCategory\" "
                      "id=\"selCategory\" onchange=\"LoadClassMarkPage();return false;\">";
    for (const TCategoryChoice& choice : form.Categories)
        AppendOption(out, choice.CategoryID == form.CategoryID, std::to_string(choice.CategoryID),
                     HtmlEscape(choice.Name) + (choice.Visibled ? "" : "*"));
    // With no categories, the selector still gets a single N/A option.
    if (form.Categories.empty()) out += "<option value=\"\">N/A</option>";
    out += "</select></td>";

    // The period selector appears only for per-period categories; it offers 1 to MaxPeriodPerDay,
    // with the form's period selected.
    if (form.PerPeriod) {
        out +=
            "<td style=\"width:70px;\"><select style=\"width:60px;vertical-align:middle;font-weight:bold;\" "
            "name=\"selPeriod\" id=\"selPeriod\" onchange=\"LoadClassMarkPage();return false;\">";
        for (int n = 1; n <= layout.MaxPeriodPerDay; ++n)
            AppendOption(out, n == form.Period, std::to_string(n), "第" + std::to_string(n) + "节");
        out += "</select></td>";
    }

    out +=
        "<td style=\"width:110px;\"><input type=\"text\" id=\"txtCreateDate\" name=\"txtCreateDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
        HtmlEscape(createDate) + "\">" +
        ImageButton("btnDateGo", "datego.gif", "datego-over.gif", 20, 20,
                    "if(isValidDate('txtCreateDate','日期有误。'))LoadClassMarkPage();return false;") +
        "</td>";

    const TScoreScale& scale = form.Scale;
    out += "<td style=\"color:gray;vertical-align:left;font-style:italic;\">";
    // The range hint is shown only for the free text box of a real category; drop-downs and a
    // missing category skip it.
    if (form.CategoryID > 0 && form.ControlType == 0) {
        out += "分数值域 [<b>" + std::to_string(scale.Min) + "</b>,<b>" + std::to_string(scale.Max) +
               "</b>]&nbsp;&nbsp;步长 <b>" + std::to_string(scale.Step) + "</b>&nbsp;&nbsp;";
    }
    out += "<b>" + form.Day.Chinese() + " " + DayName(form.Day) + "</b></td></tr></table></td></tr>";

    // No allowed class is checked before no category, and the class grid is built only when
    // neither applies.
    if (form.NoClassAllowed)
        out += "<tr><td><table align=\"left\"><tr><td><font color=red><b>暂无授权班级</b></font></td></tr></table></td></tr>";
    else if (form.CategoryID < 1)
        out += "<tr><td style=\"color:red;font-weight:bold;text-align:center\"><br>暂无评分项目</td></tr>";
    else
        out += "<tr><td><table align=\"left\">" + ClassPart(form, layout) + "</table></td></tr>";

    out += "<tr><td align=\"center\" height=\"50\"><div id=\"divButton\">" +
           ImageButton("btnPost", "post.gif", "post-over.gif", 60, 20, "PostClassMark();return false;") +
           " " + ImageButton("btnReset", "clear.gif", "clear-over.gif", 0, 0, "reset();return false;") +
           "</div></td></tr>";
    // The text box's double-click script reads Step and Max from these hidden fields.
    out += "<input type=\"hidden\" id=\"Min\" name=\"Min\" value=\"" + std::to_string(scale.Min) +
           "\"><input type=\"hidden\" id=\"Max\" name=\"Max\" value=\"" + std::to_string(scale.Max) +
           "\"><input type=\"hidden\" id=\"Step\" name=\"Step\" value=\"" + std::to_string(scale.Step) +
           "\"><input type=\"hidden\" id=\"CategoryDetailed\" name=\"CategoryDetailed\" value=\"" +
           (form.Detailed ? "1" : "0") + "\"></table></td></tr></table>";

    // The detail pop-up is only added for categories scored by detailed rules, sized by the
    // layout's width setting.
    if (form.Detailed) out += ScoreDetailPopup(form.Rules, layout.ScoreDetailWidth);
    return out;
}

}  // namespace orvanta
