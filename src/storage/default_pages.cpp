// The six page templates a new Misc.db is seeded with. They are served as they are stored, after the
// site has filled the #...# placeholders: the title once per service start, the navigation bar and the
// user line per request. The pages load the client script /Template/Default/inc, which relies on the
// ids used here (divLoading, tblMessage, divResult, divContent, divReport, ClassMarkForm, divBG, the
// form fields, menubar/menuN/contentN).
//
// All pages share one frame (head, top bar, overlays) so that a change of the frame reaches every page
// alike; the texts are built once and then kept as constants. Line ends are LF throughout.

#include <string>
#include <vector>

#include "storage/misc_db.h"

namespace orvanta {
namespace {

// Quirks mode on purpose: the full-window overlay tables rely on height="100%" meaning the window.
std::string PageHead(const char* iconFile) {
    return std::string(R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Language" content="zh-cn">
<meta http-equiv="Content-Type" content="text/html; charset=gb2312">
<title>#标题#</title>
<link href="style.css" rel="stylesheet" type="text/css">
<link href="/Public/Images/Other/)") +
           iconFile + R"(" rel="shortcut icon">
<script type="text/javascript" src="/Template/Default/inc"></script>
</head>
)";
}

std::string BodyStart(const char* onload) {
    std::string body = R"(<body leftmargin="0" topmargin="0" rightmargin="0" bottommargin="0")";
    if (onload != nullptr) body += std::string(R"( onload=")") + onload + "\"";
    return body + ">\n";
}

// The top bar: navigation left, user line right, then the banner row of the page.
std::string TopBar(const char* bannerBackground, const char* bannerImage) {
    return std::string(R"(<table width="100%" border="0" cellspacing="0" cellpadding="0">
  <tr>
    <td height="25" background="top-bg.gif" style="padding-left:8px;">#顶部导航#</td>
    <td width="300" height="25" align="right" background="top-bg.gif" style="padding-right:8px;"><font color="#FFFFFF"><b>#用户信息#</b></font></td>
  </tr>
  <tr>
    <td height="30" colspan="2" background=")") +
           bannerBackground + R"(" style="padding-left:8px;"><img src=")" + bannerImage +
           R"(" border="0" alt=""></td>
  </tr>
</table>
)";
}

// The loading picture and the message bar the client script shows and hides.
const char* const kOverlays = R"(<table id="divLoading" width="100%" height="100%" border="0" cellspacing="0" cellpadding="0" style="position:absolute;left:0px;top:0px;z-index:2015;display:none;">
  <tr>
    <td align="center" valign="top"><img src="loading.gif" border="0" alt="" style="margin-top:360px;"></td>
  </tr>
</table>
<table id="tblMessage" width="400" border="0" cellspacing="0" cellpadding="0" title="点击关闭" style="position:absolute;left:50%;top:200px;margin-left:-200px;z-index:1999;display:none;opacity:0.8;filter:alpha(opacity=80);cursor:pointer;" onclick="this.style.display='none';">
  <tr>
    <td width="8" height="25" background="t1.png"></td>
    <td width="30" height="25" align="center" valign="middle" background="t2.png"><img src="message.gif" border="0" alt="" align="absmiddle"></td>
    <td height="25" align="left" valign="middle" background="t2.png"><div id="divResult"></div></td>
    <td width="8" height="25" background="t3.png"></td>
  </tr>
</table>
)";

const char* const kPageEnd = R"(</body>
</html>
)";

// One row of the user data table: label cell and control cell.
std::string UserRow(const char* label, const std::string& control) {
    return std::string(R"(        <tr>
          <td width="120" align="right" style="background-color:#F7FFFF;color:#336699;"><b>)") +
           label + R"(</b></td>
          <td align="left">)" + control + R"(</td>
        </tr>
)";
}

// The user data table of Register.htm (values empty, defaults checked) and UserInfo.htm (values as
// placeholders the sign-in feature fills).
std::string UserTable(bool userInfo) {
    const bool reg = !userInfo;
    std::string rows;
    rows += UserRow("用户类型",
                    std::string(R"(<input type="radio" name="UserType" id="UserType" value="0")") +
                        (reg ? " checked" : " #教师#") + R"(><label for="UserType">教师</label>)" +
                        R"( <input type="radio" name="UserType" id="UserType1" value="1")" +
                        (reg ? "" : " #学生#") + R"(><label for="UserType1">学生</label>)" +
                        (reg ? "" : " #管理员#"));
    rows += UserRow("用户名",
                    reg ? R"(<input type="text" name="Username" id="Username" size="30" maxlength="20"> <img src="arrow.gif" border="0" alt="" align="absmiddle">)"
                        : "<b>#用户名#</b>");
    rows += UserRow("密码", R"(<input type="password" name="Password" id="Password" size="30" maxlength="20"> <img src="arrow.gif" border="0" alt="" align="absmiddle">)");
    rows += UserRow("重复密码", R"(<input type="password" name="AgainPassword" id="AgainPassword" size="30" maxlength="20"> <img src="arrow.gif" border="0" alt="" align="absmiddle">)");

    auto text = [&](const char* name, const char* size, const char* maxLength, const char* placeholder) {
        std::string input = std::string(R"(<input type="text" name=")") + name + R"(" id=")" + name +
                            R"(" size=")" + size + R"(" maxlength=")" + maxLength + "\"";
        if (userInfo) input += std::string(R"( value=")") + placeholder + "\"";
        return input + ">";
    };
    rows += UserRow("姓名", text("Name", "30", "20", "#姓名#"));
    rows += UserRow("性别",
                    std::string(R"(<input type="radio" name="Sex" id="Sex" value="男")") +
                        (reg ? " checked" : " #男#") + R"(><label for="Sex">男</label>)" +
                        R"( <input type="radio" name="Sex" id="Sex1" value="女")" + (reg ? "" : " #女#") +
                        R"(><label for="Sex1">女</label>)");
    rows += UserRow("证件编号", text("ID", "30", "30", "#编号#"));
    rows += UserRow("职务", text("Duty", "30", "30", "#职务#"));
    rows += UserRow("地址", text("Address", "50", "50", "#地址#"));
    rows += UserRow("电话", text("Phone", "30", "30", "#电话#"));
    rows += UserRow("电子邮箱", text("EMail", "30", "30", "#EMail#"));
    rows += UserRow("即时通讯号", text("QQ", "30", "30", "#QQ#"));
    rows += UserRow("微信", text("WX", "30", "30", "#WX#"));
    rows += UserRow("出生日期", text("Birthday", "20", "10", "#出生日期#") +
                                    (reg ? " 格式：2017-12-1" : " 格式：2012-5-31"));

    std::string photos;
    const char* const ids[] = {"Photo", "Photo1", "Photo2"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        if (i > 0) photos += " ";
        photos += std::string(R"(<input type="radio" name="Photo" id=")") + ids[i] + R"(" value=")" + n + "\"" +
                  (reg ? (i == 0 ? " checked" : "") : " #头像" + n + "#") + R"(><label for=")" + ids[i] +
                  R"("><img src="face)" + n + R"(.gif" width="48" height="48" border="0" alt="" align="absmiddle"></label>)";
    }
    rows += UserRow("头像", photos);
    rows += UserRow("个人说明", std::string(R"(<textarea name="Note" id="Note" rows="5" cols="45">)") +
                                    (reg ? "" : "#个人说明#") + "</textarea>");

    const char* formName = reg ? "RegisterForm" : "UserInfoForm";
    const char* postCall = reg ? "UserRegister();return false;" : "UserInfo();return false;";
    return std::string(R"(<table width="800" border="0" align="center" cellspacing="0" cellpadding="0" style="margin-top:20px;">
  <tr>
    <td align="center" valign="top">
      <form id=")") +
           formName + R"(" name=")" + formName + R"(" method="post" action="" onsubmit="return false;">
      <table class="RegTable" width="640" border="1" align="center" cellspacing="0" cellpadding="4" bordercolor="#CAD9EA" style="border-collapse:collapse;">
)" + rows +
           R"(        <tr>
          <td colspan="2" height="40" align="center"><input type="hidden" name="IP" id="IP" value=""><input type="image" name="btnPost" id="btnPost" src="post.gif" width="60" height="20" border="0" alt="提交" onclick=")" +
           postCall +
           R"~(" onmouseout="MM_swapImgRestore()" onmouseover="MM_swapImage('btnPost','','post-over.gif',1)">&nbsp;&nbsp;&nbsp;&nbsp;<input type="image" name="btnReset" id="btnReset" src="clear.gif" width="60" height="20" border="0" alt="清除" onclick="reset();return false;" onmouseout="MM_swapImgRestore()" onmouseover="MM_swapImage('btnReset','','clear-over.gif',1)"></td>
        </tr>
      </table>
      </form>
    </td>
  </tr>
</table>
)~";
}

std::string DefaultPage() {
    return PageHead("Logo.ico") + BodyStart("LoadHomePage();") + TopBar("top.png", "Logo.gif") +
           R"(<table width="100%" border="0" cellspacing="0" cellpadding="0" style="margin-top:10px;">
  <tr>
    <td align="center" valign="top">
      <form id="HomeForm" name="HomeForm" method="post" action="" onsubmit="return false;">
        <div id="divContent"></div>
        <div id="divReport" style="margin-top:10px;"></div>
      </form>
    </td>
  </tr>
</table>
)" + kOverlays +
           kPageEnd;
}

std::string LoginPage() {
    return PageHead("Logo.ico") + BodyStart(nullptr) + TopBar("top.png", "Login-Title.gif") +
           R"~(<table width="800" border="0" align="center" cellspacing="0" cellpadding="0" style="margin-top:40px;">
  <tr>
    <td width="300" align="center" valign="middle"><img src="user.gif" width="107" height="97" border="0" alt=""></td>
    <td width="40" align="center" valign="middle"><img src="line.gif" width="5" height="292" border="0" alt=""></td>
    <td align="left" valign="middle">
      <form id="LoginForm" name="LoginForm" method="post" action="" onsubmit="return false;">
      <table border="0" cellspacing="0" cellpadding="6">
        <tr>
          <td align="right"><img src="User1.gif" border="0" alt="用户名" align="absmiddle"></td>
          <td align="left"><input type="text" name="Username" id="Username" size="30" maxlength="20"></td>
        </tr>
        <tr>
          <td align="right"><img src="Password.gif" border="0" alt="密码" align="absmiddle"></td>
          <td align="left"><input type="password" name="Password" id="Password" size="30" maxlength="20"></td>
        </tr>
        <tr>
          <td>&nbsp;</td>
          <td align="left"><input type="image" name="btnLogin" id="btnLogin" src="in.gif" width="69" height="17" border="0" alt="登录" onclick="Login();return false;" onmouseout="MM_swapImgRestore()" onmouseover="MM_swapImage('btnLogin','','in-over.gif',1)"></td>
        </tr>
      </table>
      </form>
    </td>
  </tr>
</table>
)~" + kOverlays +
           kPageEnd;
}

std::string RegisterPage() {
    return PageHead("Logo.ico") + BodyStart(nullptr) + TopBar("Top.png", "Register-Title.gif") +
           UserTable(false) + kOverlays + kPageEnd;
}

std::string UserInfoPage() {
    return PageHead("User.ico") + BodyStart(nullptr) + TopBar("Top.png", "UserInfo-Title.gif") +
           UserTable(true) + kOverlays + kPageEnd;
}

// Tabs 1 to 5 tell how the site is used; tab 6, shown first, describes the system.
std::string AboutPage() {
    struct TTab {
        const char* Caption;
        const char* Body;
    };
    const TTab tabs[] = {
        {"首页",
         R"(<p style="text-indent:2em;">首页显示一个年级一周的评分表：选择年级、评分项目和日期后，表格列出该周每天各班级的得分。点击“上一周”“下一周”可以切换周次，日期框中输入任意一天后点击转到按钮即可查看那一周。</p>
        <p style="text-indent:2em;">评分表下方是统计报表，打开首页时按当前的年级和日期自动生成。</p>)"},
        {"评分",
         R"(<p style="text-indent:2em;">点击顶部的“班级评分”，选择评分项目、节次和日期，页面列出可以评分的各个班级。在班级的分数框中填入分数，点击提交按钮保存，提示“评分成功！”即已保存。</p>
        <p style="text-indent:2em;">分数必须在评分项目规定的范围内，并且是步长的整数倍；清空某个班级的分数框后提交，会删除该班级当天这一项的评分。分项打分的项目点击班级的分数框，在弹出的窗口中逐项打分，点击确定后自动合计到分数框。</p>)"},
        {"报表",
         R"(<p style="text-indent:2em;">报表按学周统计各班级在所选评分项目上的平均分。可以选择年级和学周，或者直接输入起始日期和终止日期，勾选一个或多个评分项目后点击查询。</p>
        <p style="text-indent:2em;">报表也可以在服务器控制台中导出为文档，便于打印和存档。</p>)"},
        {"管理",
         R"(<p style="text-indent:2em;">基础数据在服务器控制台中维护：学制、年级、班级（班主任、班长、附件）、校历与学期、评分项目和评分方案，以及已有的评分记录。</p>
        <p style="text-indent:2em;">控制台还提供数据库的压缩、清空、备份和恢复。端口、会话超时等设置修改后，重新启动网站服务即生效。</p>)"},
        {"帮助",
         R"(<p style="text-indent:2em;">使用中遇到问题，请先阅读程序目录下的《使用手册》。评分人能够评哪些项目、哪些班级，由管理员在后台为每位用户设置；没有权限时提交会给出相应提示。</p>
        <p style="text-indent:2em;">请使用较新版本的浏览器，并允许网页运行脚本。手机、平板和电脑均可访问本站。</p>)"},
        {"关于",
         R"(<div style="font-size:14px;color:#CC3300;font-weight:bold;margin-bottom:8px;">【朗木班级评分在线】</div>
        <p style="text-indent:2em;">【朗木班级评分在线】用于学校对各班级的课间操、眼保健操、集会纪录、卫生、课堂纪录等进行在线评分，也可以在管理后台自定义数据后用于其他行业。软件使用简单快捷，服务器启动后评分人通过手机、平板、电脑远程评分，统计报表在线生成或一键输出即可！</p>)"},
    };

    std::string menu;
    std::string contents;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        const TTab& tab = tabs[i - 1];
        menu += std::string(R"(        <div id="menu)") + n + R"(" class="menu" onclick="SetTabs()" + n + R"(,6);">)" +
                tab.Caption + "</div>\n";
        contents += std::string(R"(  <tr id="content)") + n + R"(" style="display:none;">
    <td align="left" valign="top" style="padding:15px 20px;line-height:24px;border:1px solid #CAD9EA;">
        )" + tab.Body + R"(
    </td>
  </tr>
)";
    }

    return PageHead("logo.ico") + BodyStart("SetTabs(6,6);") + TopBar("top.png", "About-Title.gif") +
           R"(<table width="800" border="0" align="center" cellspacing="0" cellpadding="0" style="margin-top:15px;">
  <tr>
    <td align="left" valign="bottom">
      <div id="menubar" style="display:none;">
)" + menu + R"(      </div>
    </td>
  </tr>
)" + contents + R"(</table>
<table width="800" border="0" align="center" cellspacing="0" cellpadding="0" style="margin-top:10px;">
  <tr>
    <td height="40" align="center" valign="middle" style="color:#666666;">朗木班级评分在线 &nbsp;|&nbsp; 朗木软件 版权所有</td>
  </tr>
</table>
)" + kPageEnd;
}

std::string ClassMarkPage() {
    return PageHead("Logo.ico") + BodyStart("LoadClassMarkPage()") + TopBar("top.png", "ClassMark-Title.gif") +
           R"(<table width="100%" border="0" cellspacing="0" cellpadding="0" style="margin-top:10px;">
  <tr>
    <td align="center" valign="top">
      <form id="ClassMarkForm" name="ClassMarkForm" method="post" action="" onsubmit="return false;">
        <div id="divContent"></div>
      </form>
    </td>
  </tr>
</table>
<table id="divBG" width="100%" height="100%" border="0" cellspacing="0" cellpadding="0" style="position:fixed;left:0px;top:0px;z-index:1999;display:none;background-color:#808080;opacity:0.2;filter:alpha(opacity=20);">
  <tr>
    <td>&nbsp;</td>
  </tr>
</table>
)" + kOverlays +
           kPageEnd;
}

}  // namespace

const std::vector<TDefaultPage>& DefaultPages() {
    static const std::vector<TDefaultPage> pages = {
        {"Default.htm", DefaultPage()},     {"Login.htm", LoginPage()}, {"Register.htm", RegisterPage()},
        {"UserInfo.htm", UserInfoPage()},   {"About.htm", AboutPage()}, {"ClassMark.htm", ClassMarkPage()},
    };
    return pages;
}

}  // namespace orvanta
