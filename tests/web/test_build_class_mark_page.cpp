// The scoring form of the site, built through the web service against a real school database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "school_fixture.h"
#include "scoring_fragment_parts.h"
#include "web/web_service.h"

namespace orvanta {
namespace {

using test::ClassPart;
using test::Count;

constexpr int kKindergarten = 1;  // 小班, school system 1, hidden in the seed
constexpr int kMiddle = 2;        // 中班
constexpr int kLarge = 3;         // 大班
constexpr int kPrimary1 = 4;      // 一年级, school system 2, hidden in the seed
constexpr int kPrimary2 = 5;
constexpr int kPrimary3 = 6;
constexpr int kPrimary4 = 7;
constexpr int kGrade7 = 10;  // 初一, school system 3, visible
constexpr int kGrade8 = 11;
constexpr int kGrade9 = 12;
constexpr int kTextScheme = 1;   // 整数 0..100 step 1, text box
constexpr int kLevelScheme = 2;  // 等级 1..5 with labels, drop-down
constexpr int kDiscipline = 7;   // 课堂纪律, scored per period


// Expected markup of a text-box score cell. The value is inserted as given. Keyup and blur strip
// non-digits unless the key code is 37 or 39. Double-click on an empty or non-numeric box sets it
// to the hidden Step value. Otherwise, below the hidden Max, it adds Step; both are read through
// getElementById.
std::string TextBox(int classId, const std::string& value) {
    const std::string id = std::to_string(classId);
    return "<input type=\"text\" name=\"txtClassScore-" + id + "\" id=\"txtClassScore-" + id +
           "\" style=\"width:80px;font-weight:bold\" value=\"" + value +
           "\" onkeyup=\"if(event.keyCode!=37 && "
           "event.keyCode!=39){this.value=this.value.replace(/[^0-9]+/,'');}\" "
           "onblur=\"if(event.keyCode!=37 && "
           "event.keyCode!=39){this.value=this.value.replace(/[^0-9]+/,'');}\" "
           "ondblclick=\"if(this.value=='' || "
           "isNaN(this.value)){this.value=document.getElementById('Step').value}"
           "else{if(this.value<parseInt(document.getElementById('Max').value)){this.value=(parseInt(this."
           "value)+"
           "parseInt(document.getElementById('Step').value))}}\">";
}

// Joins every file under the Log folder. Directory order is unspecified, which is harmless because
// callers only search the result for a substring.
std::string LogText(const std::filesystem::path& folder) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Log"))
        text += test::ReadFile(entry.path());
    return text;
}

class ClassMarkPageTest : public ::testing::Test {
protected:
    // Admin is passed as the user of every Build call, so the form lists every class of the
    // school.
    ClassMarkPageTest() : Service(School.State(), "Default") { Admin = School.AddUser("admin", "管理员", 2); }

    // The form as an administrator gets it: every class of the school.
    std::string Build(int category, const std::string& date = "2024-03-05", int period = 0) {
        // Defaults to the date 2024-03-05 and period 0, which lets most tests pass only the
        // category.
        return Service.BuildClassMarkPage(Admin, category, date, period);
    }
    // Writes straight to the Grade table. Callers run ReloadLists afterwards so the service sees
    // the change.
    void SetGradeVisible(int gradeId, bool visible) {
        School.Execute("update Grade set Visibled=" + std::string(visible ? "1" : "0") +
                       " where GradeID=" + std::to_string(gradeId));
    }
    // Leaves only the categories a test adds itself.
    void ClearCategories() { School.Execute("delete from Category"); }

    test::TSchoolFixture School;
    TWebService Service;
    int Admin = 0;
};

// The full fragment for two categories and two classes in one grade. The second category is
// hidden, so its option carries a star. Class 2's mark is on 2024-03-04, so its box for 2024-03-05
// stays empty. The range note shows the text scheme's 0 to 100 and step 1, followed by the date
// with its weekday.
TEST_F(ClassMarkPageTest, SmallSchoolGivesTheWholeFragment) {
    ClearCategories();
    const int hygiene = School.AddCategory("卫生", kTextScheme, 1, false, false, true);
    const int hidden = School.AddCategory("纪律", kLevelScheme, 2, false, false, false);
    const int class1 = School.AddClass(kGrade7, 1, "一班");
    const int class2 = School.AddClass(kGrade7, 2, "二班");
    School.AddMark(hygiene, kGrade7, class1, 0, 8, "2024-03-05");
    School.AddMark(hygiene, kGrade7, class2, 0, 6, "2024-03-04");  // another day
    School.ReloadLists();
    // The asserts pin the ids that the expected markup below names literally.
    ASSERT_EQ(hygiene, 8);
    ASSERT_EQ(hidden, 9);
    ASSERT_EQ(class1, 1);
    ASSERT_EQ(class2, 2);

    const std::string expected =
        "<table width=\"800\" cellpadding=2 border=0><tr><td><table>"
        "<tr><td><table width=\"100%\"><tr><td style=\"width:110px;\"><select "
        "style=\"width:100px;vertical-align:middle;font-weight:bold;\" name=\"selCategory\" "
        "id=\"selCategory\" "
        "onchange=\"LoadClassMarkPage();return false;\">"
        "<option selected=true value=\"8\">卫生</option><option value=\"9\">纪律*</option></select></td>"
        "<td style=\"width:110px;\"><input type=\"text\" id=\"txtCreateDate\" name=\"txtCreateDate\" "
        "style=\"width:80px;height:20px;font-weight:bold;vertical-align:middle\" value=\"2024-3-5\">"
        "<input type=\"image\" name=\"btnDateGo\" id=\"btnDateGo\" src=\"datego.gif\" width=\"20\" "
        "height=\"20\" "
        "border=\"0\" style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" "
        "onmouseover=\"MM_swapImage('btnDateGo','','datego-over.gif',1)\" "
        "onclick=\"if(isValidDate('txtCreateDate','日期有误。'))LoadClassMarkPage();return false;\"></td>"
        "<td style=\"color:gray;vertical-align:left;font-style:italic;\">分数值域 "
        "[<b>0</b>,<b>100</b>]&nbsp;&nbsp;"
        "步长 <b>1</b>&nbsp;&nbsp;<b>2024年3月5日 星期二</b></td></tr></table></td></tr>"
        "<tr><td><table align=\"left\">"
        // The seed's first grade belongs to another school system, so 初一 opens the second award group.
        "<tr><td colspan=\"8\" style=\"height:40px;\"><img src=\"award2.gif\" align=\"absmiddle\"> "
        "初一</td></tr>"
        "<tr><td><table class=\"myTable1\" style=\"width:88px;\"><tr style=\"background-image:url(tbg0.gif);"
        "color:#336699;\"><td>初一(1)班</td></tr><tr style=\"height:30px\"><td>" +
        TextBox(1, "8") +
        "</td></tr></table></td>"
        "<td><table class=\"myTable1\" style=\"width:88px;\"><tr style=\"background-image:url(tbg0.gif);"
        "color:#336699;\"><td>初一(2)班</td></tr><tr style=\"height:30px\"><td>" +
        TextBox(2, "") +
        "</td></tr></table></td></tr>"
        "</table></td></tr>"
        "<tr><td align=\"center\" height=\"50\"><div id=\"divButton\">"
        "<input type=\"image\" name=\"btnPost\" id=\"btnPost\" src=\"post.gif\" width=\"60\" height=\"20\" "
        "border=\"0\" style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" "
        "onmouseover=\"MM_swapImage('btnPost','','post-over.gif',1)\" onclick=\"PostClassMark();return "
        "false;\"> "
        "<input type=\"image\" name=\"btnReset\" id=\"btnReset\" src=\"clear.gif\" border=\"0\" "
        "style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" "
        "onmouseover=\"MM_swapImage('btnReset','','clear-over.gif',1)\" onclick=\"reset();return false;\">"
        "</div></td></tr>"
        "<input type=\"hidden\" id=\"Min\" name=\"Min\" value=\"0\"><input type=\"hidden\" id=\"Max\" "
        "name=\"Max\" "
        "value=\"100\"><input type=\"hidden\" id=\"Step\" name=\"Step\" value=\"1\"><input type=\"hidden\" "
        "id=\"CategoryDetailed\" name=\"CategoryDetailed\" value=\"0\"></table></td></tr></table>";
    // Category 0 selects the first listed category, 8. The date box echoes the date exactly as
    // passed, "2024-3-5".
    EXPECT_EQ(Build(0, "2024-3-5"), expected);
}

// With every category deleted, the selector holds only N/A. There is then no period selector and
// no range note, the red notice replaces the class cells, and no score input is written.
TEST_F(ClassMarkPageTest, NoCategoryShowsNotAvailableAndNoClasses) {
    ClearCategories();
    School.AddClass(kGrade7, 1, "一班");
    School.ReloadLists();
    const std::string html = Build(0);
    EXPECT_NE(
        html.find(
            "onchange=\"LoadClassMarkPage();return false;\"><option value=\"\">N/A</option></select></td>"
            "<td style=\"width:110px;\">"),
        std::string::npos)
        << html;
    EXPECT_EQ(html.find("selPeriod"), std::string::npos);
    EXPECT_EQ(html.find("分数值域"), std::string::npos) << "no category, no range note";
    EXPECT_NE(
        html.find(
            "</td></tr></table></td></tr><tr><td style=\"color:red;font-weight:bold;text-align:center\">"
            "<br>暂无评分项目</td></tr><tr><td align=\"center\" height=\"50\">"),
        std::string::npos)
        << html;
    EXPECT_EQ(html.find("txtClassScore-"), std::string::npos);
}

// MaxPeriodPerDay 3 limits the period selector to three options. The daily category takes id 8
// after the seed's categories, and its mark is stored under period 2.
TEST_F(ClassMarkPageTest, PeriodSelectorFollowsOptional) {
    const int cls = School.AddClass(kGrade7, 1, "一班");
    School.AddMark(kDiscipline, kGrade7, cls, 2, 4, "2024-03-05");
    const int daily = School.AddCategory("早读", kTextScheme, 0, false, false, true);
    School.AddMark(daily, kGrade7, cls, 2, 7, "2024-03-05");
    School.State().Layout.MaxPeriodPerDay = 3;
    School.ReloadLists();

    // Period 0 with a per-period category selects period 1. The class has no mark there, so its
    // score list selects the empty option.
    const std::string first = Build(kDiscipline, "2024-03-05", 0);
    EXPECT_NE(
        first.find("</select></td><td style=\"width:70px;\"><select style=\"width:60px;vertical-align:middle;"
                   "font-weight:bold;\" name=\"selPeriod\" id=\"selPeriod\" onchange=\"LoadClassMarkPage();"
                   "return false;\"><option selected=true value=\"1\">第1节</option><option value=\"2\">第2节"
                   "</option><option value=\"3\">第3节</option></select></td><td style=\"width:110px;\">"),
        std::string::npos)
        << first;
    EXPECT_NE(first.find("<option selected=true value=\"\"></option>"), std::string::npos)
        << "period 1 has no mark";

    // Period 2 selects its own option and shows the stored 4 as the selected score.
    const std::string second = Build(kDiscipline, "2024-03-05", 2);
    EXPECT_NE(
        second.find("<option value=\"1\">第1节</option><option selected=true value=\"2\">第2节</option>"),
        std::string::npos);
    EXPECT_NE(second.find("<option selected=true value=\"4\">4</option>"), std::string::npos) << second;

    // Scored per day: no period selector, and the marks of every period count.
    const std::string perDay = Build(daily, "2024-03-05", 2);
    // The per-day category gets a text box whose value, 7, comes from the mark stored under period
    // 2.
    EXPECT_EQ(perDay.find("selPeriod"), std::string::npos);
    EXPECT_NE(perDay.find(TextBox(cls, "7")), std::string::npos) << perDay;
}

// The level scheme is drawn as a drop-down with "value-label" options; class 1's 3 is selected and
// class 2's empty option is selected. The star-bar category uses a scheme with the same range and
// labels.
TEST_F(ClassMarkPageTest, DropDownAndStarBarListTheSchemeWithLabels) {
    const int starScheme = School.AddScheme("星级标签", 2, 1, 5, 1, "不及格`及格`中等`良好`优秀");
    const int dropDown = School.AddCategory("仪容", kLevelScheme, 0, false, false, true);
    const int starBar = School.AddCategory("仪表", starScheme, 0, false, false, true);
    const int class1 = School.AddClass(kGrade7, 1, "一班");
    const int class2 = School.AddClass(kGrade7, 2, "二班");
    School.AddMark(dropDown, kGrade7, class1, 0, 3, "2024-03-05");
    School.AddMark(starBar, kGrade7, class1, 0, 3, "2024-03-05");
    School.ReloadLists();

    const std::string html = Build(dropDown);
    const std::string id1 = std::to_string(class1), id2 = std::to_string(class2);
    EXPECT_NE(
        html.find(
            "<select  name=\"txtClassScore-" + id1 + "\" id=\"txtClassScore-" + id1 +
            "\" style=\"width:80px;vertical-align:middle;font-weight:bold;\"><option value=\"\"></option>"
            "<option value=\"1\">1-不及格</option><option value=\"2\">2-及格</option>"
            "<option selected=true value=\"3\">3-中等</option><option value=\"4\">4-良好</option>"
            "<option value=\"5\">5-优秀</option></select>"),
        std::string::npos)
        << html;
    EXPECT_NE(
        html.find("id=\"txtClassScore-" + id2 +
                  "\" style=\"width:80px;vertical-align:middle;font-weight:bold;\"><option selected=true "
                  "value=\"\"></option><option value=\"1\">1-不及格</option>"),
        std::string::npos)
        << html;
    EXPECT_EQ(html.find("分数值域"), std::string::npos) << "no range note for a drop-down";
    // The star-bar scheme yields the same class cells as the drop-down: the same label options and
    // the selected 3.
    EXPECT_EQ(ClassPart(Build(starBar)), ClassPart(html));
}

// Options run from Min by Step while not above Max: 0, 3, 6, 9. The next value, 12, would pass 10
// and is left out, yet the hidden Max field still says 10.
TEST_F(ClassMarkPageTest, StepsStopAtTheLastValueNotAboveMax) {
    const int scheme = School.AddScheme("三分", 1, 0, 10, 3);
    const int category = School.AddCategory("三分制", scheme, 0, false, false, true);
    School.AddClass(kGrade7, 1, "一班");
    School.ReloadLists();
    const std::string html = Build(category);
    EXPECT_NE(
        html.find(
            "<option selected=true value=\"\"></option><option value=\"0\">0</option><option value=\"3\">3"
            "</option><option value=\"6\">6</option><option value=\"9\">9</option></select>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("id=\"Min\" name=\"Min\" value=\"0\"><input type=\"hidden\" id=\"Max\" name=\"Max\" "
                        "value=\"10\"><input type=\"hidden\" id=\"Step\" name=\"Step\" value=\"3\">"),
              std::string::npos);
}

TEST_F(ClassMarkPageTest, ClassesFillRowsOfClassNumPerLine) {
    struct TCase {
        int Classes;
        int PerLine;
        int Rows;
    } cases[] = {{8, 8, 1}, {7, 8, 1}, {7, 3, 3}, {6, 3, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Classes) + " classes, " + std::to_string(c.PerLine) + " per line");
        // Classes are deleted and re-added each round, and the layout field is set on the state
        // directly.
        School.Execute("delete from Class");
        for (int n = 1; n <= c.Classes; ++n) School.AddClass(kGrade7, n, "班" + std::to_string(n));
        School.State().Layout.ClassNumPerLine = c.PerLine;
        const std::string part = ClassPart(Build(1));
        ASSERT_FALSE(part.empty());
        EXPECT_EQ(Count(part, "<td><table class=\"myTable1\""), static_cast<std::size_t>(c.Classes));
        EXPECT_EQ(Count(part, "<tr><td><table class=\"myTable1\""), static_cast<std::size_t>(c.Rows));
        // Every row is closed right after its last cell, and nothing else stands after the last one.
        EXPECT_EQ(Count(part, "</table></td></tr>"), static_cast<std::size_t>(c.Rows));
        EXPECT_TRUE(part.ends_with("</td></tr></table></td></tr>")) << part;
        // The grade title row spans exactly ClassNumPerLine cells.
        EXPECT_NE(part.find("colspan=\"" + std::to_string(c.PerLine) + "\""), std::string::npos);
    }
}

// Three school systems each get one visible grade with a class. The award image alternates 1, 2, 1
// across the groups, and a separator stands between neighbouring groups, two in all.
TEST_F(ClassMarkPageTest, SchoolSystemsAlternateAwardsWithSeparators) {
    SetGradeVisible(kKindergarten, true);
    SetGradeVisible(kPrimary1, true);
    School.AddClass(kKindergarten, 1, "小一");
    School.AddClass(kPrimary1, 1, "一一");
    School.AddClass(kGrade7, 1, "初一一");
    School.ReloadLists();
    const std::string part = ClassPart(Build(1));
    const std::string separator =
        "<tr><td height=30 colspan=\"8\"><br><table cellpadding=0 cellspacing=0 width=100% height=1 "
        "background=\"/Public/Images/Other/lineBg.gif\"><tr><td></td></tr></table></td></tr>";
    const auto first = part.find(
        "<tr><td colspan=\"8\" style=\"height:40px;\"><img src=\"award1.gif\" align=\"absmiddle\"> "
        "小班</td></tr>");
    const auto sep1 = part.find(separator);
    const auto second = part.find("<img src=\"award2.gif\" align=\"absmiddle\"> 一年级</td></tr>");
    const auto sep2 = part.find(separator, sep1 + 1);
    const auto third = part.find("<img src=\"award1.gif\" align=\"absmiddle\"> 初一</td></tr>");
    // The award row of the first group opens the class part with nothing before it.
    EXPECT_EQ(first, 0u) << part;
    EXPECT_LT(first, sep1);
    EXPECT_LT(sep1, second);
    EXPECT_LT(second, sep2);
    EXPECT_LT(sep2, third);
    EXPECT_NE(third, std::string::npos) << part;
    EXPECT_EQ(Count(part, separator), 2u);
    // The grade counter starts at 1 in the first group and at 0 in every later one.
    EXPECT_EQ(Count(part, "url(tbg1.gif)"), 1u);
    EXPECT_EQ(Count(part, "url(tbg0.gif)"), 2u);
}

// Only visible grades that have classes form rows. A visible grade without classes, a hidden grade
// with a class, and grade 8 hidden after its class was added all stay out.
TEST_F(ClassMarkPageTest, HiddenGradesAndGradesWithoutClassesDoNotCount) {
    for (int grade : {kPrimary1, kPrimary2, kPrimary4}) SetGradeVisible(grade, true);
    School.AddClass(kPrimary1, 1, "甲班");
    // kPrimary2 is visible without classes; kPrimary3 has a class but is hidden.
    School.AddClass(kPrimary3, 1, "隐藏班");
    School.AddClass(kPrimary4, 1, "乙班");
    School.AddClass(kGrade9, 1, "丙班");
    SetGradeVisible(kGrade8, false);
    School.AddClass(kGrade8, 1, "丁班");
    School.ReloadLists();
    const std::string part = ClassPart(Build(1));
    EXPECT_EQ(part.find("二年级"), std::string::npos);
    EXPECT_EQ(part.find("三年级"), std::string::npos);
    EXPECT_EQ(part.find("初二"), std::string::npos);
    EXPECT_EQ(part.find("隐藏班"), std::string::npos);
    EXPECT_EQ(part.find("丁班"), std::string::npos);
    // In the first group, 一年级 takes tbg0 and 四年级 takes tbg1. The skipped 二年级 and 三年级 did not
    // advance the counter. 初三 opens the second group with tbg0.
    EXPECT_NE(part.find("url(tbg0.gif);color:#336699;\"><td>一年级(1)班</td>"), std::string::npos) << part;
    EXPECT_NE(part.find("url(tbg1.gif);color:#336699;\"><td>四年级(1)班</td>"), std::string::npos) << part;
    EXPECT_NE(part.find("url(tbg0.gif);color:#336699;\"><td>初三(1)班</td>"), std::string::npos) << part;
    // Two groups were shown, so one separator and the awards 2 (system 2 follows system 1) and 1.
    EXPECT_EQ(Count(part, "lineBg.gif"), 1u);
    EXPECT_LT(part.find("award2.gif\" align=\"absmiddle\"> 一年级"),
              part.find("award1.gif\" align=\"absmiddle\"> 初三"));
}

// Three standards make the category detailed. The mark's detail "5``3" holds three fields with the
// middle one empty. ClassNameStyle 0 shows the class as "初一(1)班<br>一班".
TEST_F(ClassMarkPageTest, DetailedCategoryCarriesThePopUp) {
    const int category = School.AddCategory("卫生检查", kTextScheme, 0, true, false, true);
    School.AddStandard(category, kTextScheme, "地面", 1);
    School.AddStandard(category, kTextScheme, "桌椅", 2);
    School.AddStandard(category, kTextScheme, "门窗", 3);
    const int cls = School.AddClass(kGrade7, 1, "一班");
    School.AddMark(category, kGrade7, cls, 0, 8, "2024-03-05", "5``3");
    School.State().Layout.ClassNameStyle = 0;
    School.ReloadLists();
    const std::string html = Build(category);
    const std::string id = std::to_string(cls);

    // The text box opens the detail pop-up with the category and class title, the class id and the
    // rule count 3. The hidden detail field carries the stored string.
    EXPECT_NE(html.find("<td>初一(1)班<br>一班</td></tr><tr style=\"height:30px\"><td><input type=\"text\" "
                        "name=\"txtClassScore-" +
                        id + "\" id=\"txtClassScore-" + id +
                        "\" style=\"width:80px;font-weight:bold\" value=\"8\" "
                        "onclick=\"OpenScoreDetailDiv('<b>卫生检查 - "
                        "初一(1)班<br>一班</b>'," +
                        id + ",3);\"><input type=\"hidden\" name=\"txtClassScoreDetail-" + id +
                        "\" id=\"txtClassScoreDetail-" + id + "\" value=\"5``3\"></td>"),
              std::string::npos)
        << html;
    EXPECT_NE(
        html.find("id=\"CategoryDetailed\" name=\"CategoryDetailed\" value=\"1\"></table></td></tr></table>"
                  "<table id=\"tblScoreDetail\""),
        std::string::npos);

    // Each rule input strips non-digits and clamps to 0..100, the range of the text scheme.
    const std::string keys =
        "if(event.keyCode!=37 && event.keyCode!=39){this.value=this.value.replace(/[^0-9]+/,'');};"
        "if(this.value<0)this.value=0;if(this.value>100)this.value=100";
    // One input per rule, s0 to s2. Double-click starts at 1 and adds 1 while below 100.
    for (int i = 0; i < 3; ++i) {
        const std::string s = "s" + std::to_string(i);
        EXPECT_NE(
            html.find(
                "<tr><td style=\"text-align:rignt;vertical-align:top;height:38px;\"><input type=\"text\" "
                "name=\"" +
                s + "\" id=\"" + s + "\"  onkeyup=\"" + keys + "\" onblur=\"" + keys +
                "\"  "
                "ondblclick=\"if(this.value=='' || isNaN(this.value)){this.value=1}else{if(this.value<100)"
                "{this.value=(parseInt(this.value)+1)}}\"  style=\"width:60px;font-weight:bold\">&nbsp;&nbsp;"
                "</td><td style=\"text-align:left;vertical-align:top;\">"),
            std::string::npos)
            << s << "\n"
            << html;
    }
    EXPECT_EQ(html.find("id=\"s3\""), std::string::npos);
    EXPECT_NE(html.find("vertical-align:top;\">地面</td></tr>"), std::string::npos);

    // The confirm script sums the filled inputs into the class score and joins every input, filled
    // or not, with backticks into the detail. With no input filled, the score is cleared; with a
    // total of 0, the detail is cleared. It then hides the pop-up.
    const std::string confirm =
        std::string(
            "var total=0;var hasValue=false;var detail='';var "
            "classid=document.getElementById('ParamClassID')."
            "value;for(var i=0;i<") +
        "3" +
        ";i++){var sname='s'+i;if(document.getElementById(sname).value!=''){total=total+parseInt(document."
        "getElementById(sname).value);hasValue=true}" +
        "if(i==0){detail=document.getElementById(sname).value;}else{detail=detail+'`'+document."
        "getElementById(sname)."
        "value;}};" +
        "var sn='txtClassScore-'+classid;var "
        "sdn='txtClassScoreDetail-'+classid;if(hasValue){document.getElementById("
        "sn).value=total;}else{document.getElementById(sn).value=''}" +
        "if(total>0){document.getElementById(sdn).value=detail;}else{document.getElementById(sdn).value=''}" +
        "document.getElementById('tblScoreDetail').style.display='none';document.getElementById('divBG')."
        "style."
        "display='none';return false;";
    EXPECT_NE(
        html.find("<tr><td colspan=\"2\" style=\"text-align:center;height:38px;\"><input type=\"image\" "
                  "src=\"mark.gif\" name=\"SetResult\" id=\"SetResult\" onclick=\"" +
                  confirm + "\">&nbsp;&nbsp;"),
        std::string::npos)
        << html;
    EXPECT_TRUE(html.ends_with("<input type=\"hidden\" id=\"ParamClassID\" name=\"ParamClassID\">"));
    EXPECT_NE(
        html.find(
            "<table style=\"border:2px solid #cad9ea;width:380px;background-color:white;table-layout:fixed\">"
            "<tr style=\"background-image:url(t2.png);height:25px\"><td "
            "style=\"width:20px;text-align:center\">"
            "<img src=\"plus.gif\"></td><td><div id=\"divTitle\"/></td>"),
        std::string::npos);
    // Nested tables of the pop-up are balanced.
    const std::string popup = html.substr(html.find("<table id=\"tblScoreDetail\""));
    // Counting opening and closing table tags from the pop-up to the end shows none is left open.
    EXPECT_EQ(Count(popup, "<table"), Count(popup, "</table>"));
}

// A rule whose scheme is the level scheme gets a select of that scheme's labelled values, although
// the category itself uses the text scheme.
TEST_F(ClassMarkPageTest, DetailRulesOfADropDownSchemeGetSelects) {
    const int category = School.AddCategory("仪容检查", kTextScheme, 0, true, false, true);
    School.AddStandard(category, kLevelScheme, "服装", 1);
    School.AddStandard(category, 99, "无方案", 2);  // scheme missing: no input cell
    School.AddClass(kGrade7, 1, "一班");
    School.ReloadLists();
    const std::string html = Build(category);
    EXPECT_NE(
        html.find(
            "<tr><td style=\"text-align:right;vertical-align:top;height:38px;\"><select name=\"s0\" "
            "id=\"s0\" "
            "style=\"width:80px;vertical-align:middle;font-weight:bold;\"><option value=\"\"></option>"
            "<option value=\"1\">1-不及格</option><option value=\"2\">2-及格</option><option value=\"3\">"
            "3-中等</option><option value=\"4\">4-良好</option><option value=\"5\">5-优秀</option></select>"
            "&nbsp;&nbsp;</td><td style=\"text-align:left;vertical-align:top;\">服装</td></tr>"
            "<tr><td style=\"text-align:left;vertical-align:top;\">无方案</td></tr>"),
        std::string::npos)
        << html;
    // Two rules are counted in the OpenScoreDetailDiv call even though only one has an input.
    EXPECT_NE(html.find(",2);\">"), std::string::npos) << "the rule count includes the rule without scheme";
}

// Every stored text is given HTML: category, scheme labels, standard, class and grade names, and
// the mark detail. Each must appear as text wherever it lands.
TEST_F(ClassMarkPageTest, DatabaseNamesAreEscapedWhereTheyArePlaced) {
    const int scheme = School.AddScheme("标签", 1, 1, 2, 1, "<i>好</i>`");
    const int category = School.AddCategory("A&B \"<x>'\\", kTextScheme, 0, true, false, true);
    School.AddStandard(category, scheme, "<script>alert(1)</script>", 1);
    const int dropDown = School.AddCategory("下拉", scheme, 1, false, false, true);
    const int cls = School.AddClass(kGrade7, 1, "<img src=x onerror=alert(1)>'");
    School.Execute("update Grade set Name='初<一>' where GradeID=10");
    School.AddMark(category, kGrade7, cls, 0, 3, "2024-03-05", "\"><script>");
    School.State().Layout.ClassNameStyle = 0;
    School.ReloadLists();

    const std::string html = Build(category, "2024-03-05");
    // None of the injected tags survives anywhere in the page.
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_EQ(html.find("<x>"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    // The router hands over a valid date; should anything else arrive, its echo is still text.
    const std::string echo = Build(category, "2024-03-05\"><script>");
    EXPECT_EQ(echo.find("<script>"), std::string::npos);
    EXPECT_NE(echo.find("value=\"2024-03-05&quot;&gt;&lt;script&gt;\">"), std::string::npos);
    // In the option, the ampersand, quote, angle brackets and apostrophe become entities, while
    // the backslash stays as it is.
    EXPECT_NE(html.find(">A&amp;B &quot;&lt;x&gt;&#39;\\</option>"), std::string::npos) << html;
    // The grade name is escaped both in the group title and inside the class title.
    EXPECT_NE(html.find("> 初&lt;一&gt;</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<td>初&lt;一&gt;(1)班<br>&lt;img src=x onerror=alert(1)&gt;&#39;</td>"),
              std::string::npos);
    // In the script string of the onclick: escaped for the title's HTML, for the string and for the
    // attribute.
    EXPECT_NE(
        html.find("onclick=\"OpenScoreDetailDiv('<b>A&amp;amp;B &amp;quot;&amp;lt;x&amp;gt;&amp;#39;\\\\ - "
                  "初&amp;lt;一&amp;gt;(1)班<br>&amp;lt;img src=x onerror=alert(1)&amp;gt;&amp;#39;</b>',"),
        std::string::npos)
        << html;
    // The stored detail is escaped inside the hidden input's value, so its quote cannot close the
    // attribute.
    EXPECT_NE(html.find("value=\"&quot;&gt;&lt;script&gt;\">"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;</td></tr>"), std::string::npos);

    // The scheme's labels are escaped inside the options. The empty second label leaves option 2
    // as the bare number.
    const std::string list = Build(dropDown);
    EXPECT_NE(list.find("<option value=\"1\">1-&lt;i&gt;好&lt;/i&gt;</option><option value=\"2\">2</option>"),
              std::string::npos)
        << list;
}

// Dropping the Mark table breaks only the class part. The whole reply becomes the code "806", and
// the storage error reaches the log.
TEST_F(ClassMarkPageTest, StorageErrorInTheClassPartAnswers806) {
    School.AddClass(kGrade7, 1, "一班");
    School.ReloadLists();
    School.Execute("drop table Mark");
    // The reply is only the code, with no partial markup.
    EXPECT_EQ(Build(1), "806");
    EXPECT_NE(LogText(School.Folder()).find("no such table: Mark"), std::string::npos);
    TSQLite3DB& connection = School.Main().Connection();
    EXPECT_FALSE(connection.InTransaction()) << "the read transaction was rolled back";
    // The page without a category needs no class part and still builds.
    EXPECT_NE(Build(-1).find("暂无评分项目"), std::string::npos);
}

}  // namespace
}  // namespace orvanta
