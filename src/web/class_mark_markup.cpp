/*
 * Builds the HTML and inline script of the class mark page: option lists over a score scale,
 * captions and titles escaped for where they land, and a hidden pop-up in which a category's rules
 * are scored one by one. The pop-up names its inputs s0, s1, ... by rule index, and its confirm
 * script reads them back under the same names. It totals them and writes the total and a
 * backtick-joined detail into the fields of the class named by the hidden ParamClassID input.
 */
#include "web/class_mark_markup.h"

#include "base/text_helpers.h"

namespace orvanta {

namespace {

// Hides the pop-up table and the divBG layer; the close icon, the close button and the end of the
// confirm script all use it.
const char* const kHidePopup =
    "document.getElementById('tblScoreDetail').style.display='none';"
    "document.getElementById('divBG').style.display='none';";

// Adds up the rule inputs into the class score and joins them, empty ones included, into the
// stored detail text.
std::string ConfirmScript(std::size_t ruleCount) {
    // With three rules holding 2, empty and 3 the score becomes 5 and the detail "2``3". Inputs
    // that are all 0 set the score to 0 but clear the detail, because the detail is kept only when
    // the total is above 0.
    return "var total=0;var hasValue=false;var detail='';var "
           "classid=document.getElementById('ParamClassID').value;"
           "for(var i=0;i<" +
           std::to_string(ruleCount) +
           ";i++){var sname='s'+i;if(document.getElementById(sname).value!=''){total=total+parseInt(document."
           "getElementById(sname).value);hasValue=true}"
           "if(i==0){detail=document.getElementById(sname).value;}else{detail=detail+'`'+document."
           "getElementById("
           "sname).value;}};"
           "var sn='txtClassScore-'+classid;var sdn='txtClassScoreDetail-'+classid;if(hasValue){document."
           "getElementById(sn).value=total;}else{document.getElementById(sn).value=''}"
           "if(total>0){document.getElementById(sdn).value=detail;}else{document.getElementById(sdn).value=''"
           "}" +
           std::string(kHidePopup) + "return false;";
}

// Any kind other than 0 gives a select whose empty first option leaves the rule unscored, with no
// score preselected; kind 0 gives a text box.
std::string RuleInputCell(std::size_t index, int kind, const TScoreScale& scale) {
    const std::string name = "s" + std::to_string(index);
    if (kind != 0) {
        return "<tr><td style=\"text-align:right;vertical-align:top;height:38px;\"><select name=\"" + name +
               "\" id=\"" + name +
               "\" style=\"width:80px;vertical-align:middle;font-weight:bold;\"><option "
               "value=\"\"></option>" +
               ScoreOptions(scale, {}) + "</select>&nbsp;&nbsp;</td>";
    }
    const std::string min = std::to_string(scale.Min);
    const std::string max = std::to_string(scale.Max);
    const std::string step = std::to_string(scale.Step);
    // Runs on key-up and on blur. Key codes 37 and 39 (left and right arrows) skip the digit
    // filter so the caret can move, and the value is then held between Min and Max.
    const std::string keyHandler =
        "if(event.keyCode!=37 && "
        "event.keyCode!=39){this.value=this.value.replace(/[^0-9]+/,'');};if(this.value<" +
        min + ")this.value=" + min + ";if(this.value>" + max + ")this.value=" + max;
    // A double-click puts Step into an empty or non-numeric box; otherwise it adds Step while the
    // value is below Max.
    return "<tr><td style=\"text-align:rignt;vertical-align:top;height:38px;\"><input type=\"text\" name=\"" +
           name + "\" id=\"" + name + "\" " + " onkeyup=\"" + keyHandler + "\" onblur=\"" + keyHandler +
           "\" " + " ondblclick=\"if(this.value=='' || isNaN(this.value)){this.value=" + step +
           "}else{if(this.value<" + max + "){this.value=(parseInt(this.value)+" + step + ")}}\" " +
           " style=\"width:60px;font-weight:bold\">&nbsp;&nbsp;</td>";
}

}  // namespace

std::string ScoreOptions(const TScoreScale& scale, std::string_view selectedValue, bool* anySelected) {
    std::string out;
    bool selected = false;
    // Tags pair with values by position: Min 0, Max 10 and Step 5 give 0, 5 and 10, and Tags[1]
    // labels 5. Min above Max gives no options and leaves anySelected false.
    const long long step = scale.Step < 1 ? 1 : scale.Step;
    std::size_t k = 0;
    for (long long v = scale.Min; v <= scale.Max; v += step, ++k) {
        const std::string value = std::to_string(v);
        std::string label = value;
        if (k < scale.Tags.size() && !scale.Tags[k].empty()) label += "-" + HtmlEscape(scale.Tags[k]);
        const bool chosen = value == selectedValue;
        selected = selected || chosen;
        AppendOption(out, chosen, value, label);
    }
    if (anySelected) *anySelected = selected;
    return out;
}

std::string CaptionHtml(std::string_view caption) { return ReplaceAll(HtmlEscape(caption), "\r\n", "<br>"); }

std::string JsStringInAttribute(std::string_view text) {
    std::string js;
    js.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                js += "\\\\";
                break;
            case '\'':
                js += "\\'";
                break;
            case '"':
                js += "\\\"";
                break;
            case '\r':
                js += "\\r";
                break;
            case '\n':
                js += "\\n";
                break;
            default:
                js += c;
        }
    }
    // Script escaping comes first, so the browser's HTML decoding of the attribute hands the
    // script exactly the escaped literal; a quote in a name becomes \' before the HTML escaping.
    return HtmlEscape(js);
}

std::string TitleTextInAttribute(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        // Each line is HTML-escaped for the title's markup and again inside JsStringInAttribute
        // for the attribute, so an & reaches the script as &amp; and shows as &. The <br> added
        // between lines is left unescaped and stays a line break.
        out += JsStringInAttribute(
            HtmlEscape(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        out += "<br>";
        start = end + 2;
    }
    return out;
}

std::string ScoreDetailPopup(const std::vector<TScoringRule>& rules, int width) {
    std::string out =
        "<table id=\"tblScoreDetail\" "
        "style=\"display:none;position:absolute;z-index:2000;left:0px;top:0px;width:100%;"
        "height:100%;\"><tr><td height=\"100px\"></td></tr><tr><td align=\"center\" "
        "style=\"width:100%;vertical-align:"
        "top;\">";
    out += "<table style=\"border:2px solid #cad9ea;width:" + std::to_string(width) +
           "px;background-color:white;table-layout:fixed\"><tr "
           "style=\"background-image:url(t2.png);height:25px\"><td "
           "style=\"width:20px;text-align:center\">";
    out += "<img src=\"plus.gif\"></td><td><div id=\"divTitle\"/></td>";
    out +=
        "<td style=\"width:20px;text-align:center\"><img src=\"close.gif\" style=\"cursor:pointer\" "
        "onclick=\"";
    out += kHidePopup;
    out += "\"></td></tr>";
    out +=
        "<tr><td style=\"padding:10px 15px;text-align:center\" colspan=\"3\"><table><tr><td colspan=\"2\" "
        "height=\"20px\"></td></tr>";

    // One kind of input for all rules, chosen by the first rule's scheme.
    const int kind = !rules.empty() && rules.front().HasScheme ? rules.front().ControlType : 0;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const TScoringRule& rule = rules[i];
        // A rule without a scheme gets only the row opening, so its note takes the first column
        // and the rule has no input.
        out += rule.HasScheme ? RuleInputCell(i, kind, rule.Scale) : "<tr>";
        out += "<td style=\"text-align:left;vertical-align:top;\">" + HtmlEscape(rule.Note) + "</td></tr>";
    }

    out +=
        "<tr><td colspan=\"2\" style=\"text-align:center;height:38px;\"><input type=\"image\" "
        "src=\"mark.gif\" "
        "name=\"SetResult\" id=\"SetResult\" onclick=\"" +
        ConfirmScript(rules.size()) + "\">&nbsp;&nbsp;";
    out += "<input type=\"image\" src=\"close1.gif\" onclick=\"";
    out += kHidePopup;
    out += "return false;\">";
    out += "</td></tr></table></td></tr></table></td></tr></table>";
    // ConfirmScript reads the class from this field, so it has to hold the class id before the
    // confirm button is pressed.
    out += "<input type=\"hidden\" id=\"ParamClassID\" name=\"ParamClassID\">";
    return out;
}

}  // namespace orvanta
