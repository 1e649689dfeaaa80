// The scoring form of the site: category, period and date selectors, one score control per active
// class of every visible grade, and the pop-up for categories scored by detailed rules.
#include <exception>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "storage/orvanta_db.h"
#include "web/class_mark_markup.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

const TScoreData* FindDayMark(const std::vector<TScoreData>& marks, int classId) {
    for (const TScoreData& mark : marks)
        if (mark.ClassID == classId) return &mark;
    return nullptr;
}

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

std::string DropDownControl(const std::string& id, const TScoreScale& scale, const std::string& storedScore) {
    bool anySelected = false;
    const std::string options = ScoreOptions(scale, storedScore, &anySelected);
    std::string control = "<select  name=\"txtClassScore-" + id + "\" id=\"txtClassScore-" + id +
                          "\" style=\"width:80px;vertical-align:middle;font-weight:bold;\">";
    AppendOption(control, !anySelected, "", "");  // the empty choice, chosen while no score is stored
    return control + options + "</select>";
}

}  // namespace

std::string TWebService::BuildClassMarkPage(int /*userId*/, int categoryId, const std::string& createDate,
                                            int period) {
    TDBOrvanta& db = *State_.MainDb;
    const TLayoutSettings& layout = State_.Layout;
    const auto schemes = State_.Lists.ScoreSchemes.Get();
    const auto grades = State_.Lists.Grades.Get();
    const auto categories = State_.Lists.Categories.Get();
    const auto standards = State_.Lists.ScoreStandards.Get();
    const TDate date = TDate::Parse(createDate).value_or(TDate::Today());

    std::string out = "<table width=\"" + std::to_string(layout.TableWidth) +
                      "\" cellpadding=2 border=0><tr><td><table>"
                      "<tr><td><table width=\"100%\"><tr><td style=\"width:110px;\"><select "
                      "style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"selCategory\" "
                      "id=\"selCategory\" onchange=\"LoadClassMarkPage();return false;\">";

    // Category selector: leaf categories, public ones first.
    std::string categoryName;
    long long optional = 0;
    int controlType = 0;
    TScoreScale scale;
    auto rows = db.QuerySafe(
        "select CategoryID,Name,Visibled from Category where CategoryID not in (select ParentID from "
        "Category) "
        "order by Visibled desc,ViewIndex,CategoryID;");
    if (rows && rows->RowCount() > 0) {
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
            const int id = static_cast<int>(rows->ReadInteger(0));
            const std::string name = rows->ReadTextOrEmpty(1);
            if (categoryId == 0) categoryId = id;
            const std::string mark = rows->ReadInteger(2) == 0 ? "*" : "";
            if (id == categoryId) categoryName = name;
            AppendOption(out, id == categoryId, std::to_string(id), HtmlEscape(name) + mark);
        }
        const int schemeId = static_cast<int>(db.QueryInt64Safe(
            "select ScoreSchemeID from Category where CategoryID=" + std::to_string(categoryId)));
        if (const TScoreScheme* scheme = schemes->FindByID(schemeId)) {
            controlType = scheme->ControlType;
            scale = ScaleOf(*scheme);
        }
        optional =
            db.QueryInt64Safe("select Optional from Category where CategoryID=" + std::to_string(categoryId));
    } else {
        out += "<option value=\"\">N/A</option>";
    }
    out += "</select></td>";

    if (optional < 1) {
        period = 0;
    } else {
        if (period == 0) period = 1;
        out +=
            "<td style=\"width:70px;\"><select style=\"width:60px;vertical-align:middle;font-weight:bold;\" "
            "name=\"selPeriod\" id=\"selPeriod\" onchange=\"LoadClassMarkPage();return false;\">";
        for (int n = 1; n <= layout.MaxPeriodPerDay; ++n)
            AppendOption(out, n == period, std::to_string(n), "第" + std::to_string(n) + "节");
        out += "</select></td>";
    }

    out +=
        "<td style=\"width:110px;\"><input type=\"text\" id=\"txtCreateDate\" name=\"txtCreateDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"" +
        HtmlEscape(createDate) + "\">" +
        ImageButton("btnDateGo", "datego.gif", "datego-over.gif", 20, 20,
                    "if(isValidDate('txtCreateDate','日期有误。'))LoadClassMarkPage();return false;") +
        "</td>";

    out += "<td style=\"color:gray;vertical-align:left;font-style:italic;\">";
    if (categoryId > 0 && controlType == 0) {
        out += "分数值域 [<b>" + std::to_string(scale.Min) + "</b>,<b>" + std::to_string(scale.Max) +
               "</b>]&nbsp;&nbsp;步长 <b>" + std::to_string(scale.Step) + "</b>&nbsp;&nbsp;";
    }
    out += "<b>" + date.Chinese() + " " + DayName(date) + "</b></td></tr></table></td></tr>";

    const bool detailed = HasScoreStandards(*categories, *standards, categoryId);
    std::vector<TScoreStandard> rules;
    for (const TScoreStandard& standard : *standards)
        if (standard.CategoryID == categoryId) rules.push_back(standard);

    if (categoryId < 1) {
        out += "<tr><td style=\"color:red;font-weight:bold;text-align:center\"><br>暂无评分项目</td></tr>";
    } else {
        std::string classPart;
        TSQLite3DB& connection = db.Connection();
        try {
            // Under the connection lock: the transaction nesting of the connection is shared by all threads.
            TLockedTransaction transaction(connection, TTransactionKind::Deferred);
            try {
                if (!grades->Empty()) {
                    const std::string day = SqlDay(date);
                    std::vector<TScoreData> dayMarks;
                    if (connection.QueryInt64("select count(*) from Mark where date(CreateDate)=" + day +
                                              ";") != 0) {
                        std::string sql = "select ClassID,Score,ScoreDetail from Mark where CategoryID=" +
                                          std::to_string(categoryId);
                        if (period > 0) sql += " and Period=" + std::to_string(period);
                        sql += " and date(CreateDate)=" + day + ";";
                        auto marks = connection.Query(sql);
                        for (marks->Rewind(); !marks->AtEnd(); marks->MoveNext())
                            dayMarks.push_back({static_cast<int>(marks->ReadInteger(0)), marks->ReadText(1),
                                                marks->ReadTextOrEmpty(2)});
                    }

                    const std::string perLine = std::to_string(layout.ClassNumPerLine);
                    int schoolSystem = grades->Item(0).SchoolSystemID;
                    int award = 1;
                    int gradeCounter = 0;
                    bool shown = false;
                    for (const TGrade& grade : *grades) {
                        if (!grade.Visibled) continue;
                        auto classes = connection.Query("select ClassID,NO,Name from Class where GradeID=" +
                                                        std::to_string(grade.GradeID) +
                                                        " and Actived=1 order by GradeID,NO,Name COLLATE "
                                                        "chinese_desc,ClassID;");
                        if (classes->RowCount() == 0) continue;
                        ++gradeCounter;
                        if (grade.SchoolSystemID != schoolSystem) {
                            if (shown) {
                                classPart +=
                                    "<tr><td height=30 colspan=\"" + perLine +
                                    "\"><br><table cellpadding=0 cellspacing=0 width=100% height=1 "
                                    "background=\"/Public/Images/Other/lineBg.gif\"><tr><td></td></tr>"
                                    "</table></td></tr>";
                            }
                            schoolSystem = grade.SchoolSystemID;
                            award = 3 - award;
                            gradeCounter = 0;
                        }
                        classPart += "<tr><td colspan=\"" + perLine +
                                     "\" style=\"height:40px;\"><img src=\"award" + std::to_string(award) +
                                     ".gif\" align=\"absmiddle\"> " + HtmlEscape(grade.Name) + "</td></tr>";
                        shown = true;

                        int column = 1;
                        for (classes->Rewind(); !classes->AtEnd(); classes->MoveNext()) {
                            if (column == 1) classPart += "<tr>";
                            const int classId = static_cast<int>(classes->ReadInteger(0));
                            const std::string id = std::to_string(classId);
                            std::string score, detail;
                            if (const TScoreData* mark = FindDayMark(dayMarks, classId)) {
                                score = mark->Score;
                                if (detailed) detail = mark->ScoreDetail;
                            }
                            const std::string caption = ClassDisplayName(
                                *grades, layout.ClassNameStyle, 0, grade.Name,
                                std::to_string(classes->ReadInteger(1)), false, classes->ReadTextOrEmpty(2));
                            classPart +=
                                "<td><table class=\"myTable1\" style=\"width:88px;\"><tr "
                                "style=\"background-image:url(tbg" +
                                std::to_string(gradeCounter % 5) + ".gif);color:#336699;\"><td>" +
                                CaptionHtml(caption) + "</td></tr><tr style=\"height:30px\"><td>";
                            if (detailed) {
                                classPart += "<input type=\"text\" name=\"txtClassScore-" + id +
                                             "\" id=\"txtClassScore-" + id +
                                             "\" style=\"width:80px;font-weight:bold\" value=\"" +
                                             HtmlEscape(score) + "\" onclick=\"OpenScoreDetailDiv('<b>" +
                                             TitleTextInAttribute(categoryName) + " - " +
                                             TitleTextInAttribute(caption) + "</b>'," + id + "," +
                                             std::to_string(rules.size()) + ");\">";
                                classPart += "<input type=\"hidden\" name=\"txtClassScoreDetail-" + id +
                                             "\" id=\"txtClassScoreDetail-" + id + "\" value=\"" +
                                             HtmlEscape(detail) + "\">";
                            } else if (controlType != 0) {
                                classPart += DropDownControl(id, scale, score);
                            } else {
                                classPart += TextBoxControl(id, HtmlEscape(score));
                            }
                            classPart += "</td></tr></table></td>";
                            if (column == layout.ClassNumPerLine) {
                                classPart += "</tr>";
                                column = 1;
                            } else {
                                ++column;
                            }
                        }
                        if (column > 1) classPart += "</tr>";
                    }
                }
                transaction.Commit();
            } catch (const std::exception& e) {
                db.LogAndRollBack(e, transaction);
                return "806";
            }
        } catch (const std::exception& e) {  // the transaction could not begin
            db.LogError(e.what());
            return "806";
        }
        out += "<tr><td><table align=\"left\">" + classPart + "</table></td></tr>";
    }

    out += "<tr><td align=\"center\" height=\"50\"><div id=\"divButton\">" +
           ImageButton("btnPost", "post.gif", "post-over.gif", 60, 20, "PostClassMark();return false;") + " " +
           ImageButton("btnReset", "clear.gif", "clear-over.gif", 0, 0, "reset();return false;") +
           "</div></td></tr>";
    out += "<input type=\"hidden\" id=\"Min\" name=\"Min\" value=\"" + std::to_string(scale.Min) +
           "\"><input type=\"hidden\" id=\"Max\" name=\"Max\" value=\"" + std::to_string(scale.Max) +
           "\"><input type=\"hidden\" id=\"Step\" name=\"Step\" value=\"" + std::to_string(scale.Step) +
           "\"><input type=\"hidden\" id=\"CategoryDetailed\" name=\"CategoryDetailed\" value=\"" +
           (detailed ? "1" : "0") + "\"></table></td></tr></table>";

    if (detailed) out += ScoreDetailPopup(rules, *schemes, layout.ScoreDetailWidth);
    return out;
}

}  // namespace orvanta
