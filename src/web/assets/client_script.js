//============================================================
//Global
//============================================================
var bShowMessage = false;
var xmlHttp = createXMLHTTP();

function createXMLHTTP() {
    var request = false;
    if (window.XMLHttpRequest) {
        try {
            request = new XMLHttpRequest();
        } catch (e) {
            request = false;
        }
    }
    if (!request && isIE()) {
        var progIds = ["Msxml2.XMLHTTP", "Microsoft.XMLHTTP"];
        for (var i = 0; i < progIds.length && !request; i++) {
            try {
                request = new ActiveXObject(progIds[i]);
            } catch (e) {
                request = false;
            }
        }
    }
    if (!request) {
        alert("不能创建XMLHttpRequest对象实例！");
        return false;
    }
    return request;
}

function MM_preloadImages() {
    if (!document.MM_p) document.MM_p = [];
    for (var i = 0; i < arguments.length; i++) {
        if (String(arguments[i]).indexOf("#") != 0) {
            var picture = new Image();
            picture.src = arguments[i];
            document.MM_p.push(picture);
        }
    }
}

function MM_swapImgRestore() {
    var swapped = document.MM_sr;
    if (!swapped) return;
    for (var i = 0; i < swapped.length; i++) {
        if (swapped[i] && swapped[i].oSrc) swapped[i].src = swapped[i].oSrc;
    }
}

function MM_findObj(name, doc) {
    if (!doc) doc = document;
    var found = null;
    if (doc.getElementById) found = doc.getElementById(name);
    if (!found && doc.getElementsByName) {
        var named = doc.getElementsByName(name);
        if (named && named.length > 0) found = named[0];
    }
    if (!found && doc.all) found = doc.all[name];
    for (var i = 0; !found && doc.forms && i < doc.forms.length; i++) found = doc.forms[i][name];
    for (var j = 0; !found && doc.layers && j < doc.layers.length; j++) found = MM_findObj(name, doc.layers[j].document);
    return found ? found : null;
}

//Arguments come in threes: element, (unused), picture.
function MM_swapImage() {
    document.MM_sr = [];
    for (var i = 0; i + 2 < arguments.length; i += 3) {
        var picture = MM_findObj(arguments[i]);
        if (picture != null) {
            document.MM_sr.push(picture);
            if (!picture.oSrc) picture.oSrc = picture.src;
            picture.src = arguments[i + 2];
        }
    }
}

function getTodayDate() {
    var today = new Date();
    return today.getFullYear() + "-" + (today.getMonth() + 1) + "-" + today.getDate();
}

function trim(str) {
    if (str == null || str == undefined) return "";
    return String(str).replace(/^\s+|\s+$/g, "");
}

if (!String.prototype.trim) {
    String.prototype.trim = function () {
        return this.replace(/^\s+|\s+$/g, "");
    };
}

function checkDate(text) {
    var pattern = /^\d{4}-((0{0,1}[1-9]{1})|(1[0-2]{1}))-((0{0,1}[1-9]{1})|([1-2]{1}[0-9]{1})|(3[0-1]{1}))$/;
    if (!pattern.test(text)) return false;
    var parts = text.split("-");
    var year = parseInt(parts[0], 10);
    var month = parseInt(parts[1], 10);
    var day = parseInt(parts[2], 10);
    var date = new Date(year, month - 1, day);
    return date.getFullYear() == year && date.getMonth() == month - 1 && date.getDate() == day;
}

//Reads a checked date text (year-month-day) as a Date.
function parseDateText(text) {
    var parts = trim(text).split("-");
    return new Date(parseInt(parts[0], 10), parseInt(parts[1], 10) - 1, parseInt(parts[2], 10));
}

function formatDate(date) {
    return date.getFullYear() + "-" + (date.getMonth() + 1) + "-" + date.getDate();
}

function isIE() {
    return typeof window.ActiveXObject != "undefined" || ("ActiveXObject" in window);
}

//Value of a form field by id or name: the checked button of a radio group, else the element's value.
function GetFieldValue(name) {
    var element = document.getElementById(name);
    var group = document.getElementsByName ? document.getElementsByName(name) : [];
    if (group && group.length > 0 && (group[0].type == "radio" || group[0].type == "checkbox")) {
        for (var i = 0; i < group.length; i++) {
            if (group[i].checked) return trim(group[i].value);
        }
        return "";
    }
    if (!element && group && group.length > 0) element = group[0];
    if (!element || element.value == undefined) return "";
    return trim(element.value);
}

function ShowElement(element, visible) {
    if (typeof element == "string") element = document.getElementById(element);
    if (!element) return;
    if (!visible) {
        element.style.display = "none";
        return;
    }
    element.style.display = "";
    if (window.getComputedStyle && window.getComputedStyle(element, null).display == "none") {
        element.style.display = element.tagName == "TABLE" ? "table" : "block";
    }
}

function SetOpacity(element, opacity) {
    if (typeof element.style.opacity == "undefined" && element.filters) {
        element.style.filter = "alpha(opacity=" + Math.round(opacity * 100) + ")";
    } else {
        element.style.opacity = opacity;
    }
}

function ScrollTop() {
    if (window.pageYOffset) return window.pageYOffset;
    if (document.documentElement && document.documentElement.scrollTop) return document.documentElement.scrollTop;
    return document.body ? document.body.scrollTop : 0;
}

function ShowLoading(visible) {
    var loading = document.getElementById("divLoading");
    if (!loading) return;
    if (visible) loading.style.top = ScrollTop() + "px";
    ShowElement(loading, visible);
}

//Shows the loading overlay in states 1 to 3 and hides it at 4; true once a reply with status 200 is there.
function RequestDone() {
    if (!xmlHttp) return false;
    if (xmlHttp.readyState < 4) {
        if (xmlHttp.readyState > 0) ShowLoading(true);
        return false;
    }
    ShowLoading(false);
    return xmlHttp.status == 200;
}

//The reply has come, but not as a page (the server failed, or nothing reached it): the handlers say so
//rather than leave the page as it was.
function RequestFailed() {
    return xmlHttp && xmlHttp.readyState == 4 && xmlHttp.status != 200;
}

var ReadFailedMessage = "<font color='red'>读取数据出错，请稍后重试。</font>";

function PostRequest(url, body, handler) {
    if (!xmlHttp) return false;
    xmlHttp.onreadystatechange = handler;
    xmlHttp.open("POST", url, true);
    xmlHttp.onreadystatechange = handler;
    xmlHttp.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    //escape() leaves "+" as it is, which the form encoding reads as a blank. The names and the seed of a
    //body hold no "+", so every one is part of a value and goes out as %2B.
    xmlHttp.send(body.replace(/\+/g, "%2B"));
    return true;
}

function GoTo(url) {
    window.location.href = url;
}

function ShowMessage(message, time, top, script) {
    var result = document.getElementById("divResult");
    if (result) result.innerHTML = message;
    if (bShowMessage) return;
    var box = document.getElementById("tblMessage");
    if (!box) return;
    bShowMessage = true;
    var duration = parseInt(time, 10);
    if (isNaN(duration) || duration <= 0) duration = 1000;
    var position = parseInt(top, 10);
    if (isNaN(position)) position = ScrollTop() + 200;
    box.style.top = position + "px";
    SetOpacity(box, 1);
    ShowElement(box, true);
    setTimeout(function () { SetOpacity(box, 0.8); }, duration / 2);
    setTimeout(function () { SetOpacity(box, 0.6); }, duration * 4 / 5);
    setTimeout(function () {
        ShowElement(box, false);
        bShowMessage = false;
        if (script) eval(script);
    }, duration);
}

function SetTabs(index, count) {
    ShowElement("menubar", false);
    for (var i = 1; i <= count; i++) {
        var tab = document.getElementById("menu" + i);
        if (tab) tab.className = i == index ? "menuhover" : "menu";
        ShowElement("content" + i, i == index);
    }
    ShowElement("menubar", true);
}

function Preview() {
    var startMark = "<!--startprint-->";
    var endMark = "<!--endprint-->";
    var page = document.body.innerHTML;
    var start = page.indexOf(startMark);
    var end = page.indexOf(endMark);
    if (start >= 0 && end > start) document.body.innerHTML = page.substring(start + startMark.length, end);
    window.print();
    document.body.innerHTML = page;
}

function isValidDate(id, hint) {
    var element = document.getElementById(id);
    if (element) {
        var value = trim(element.value);
        if (value != "" && !checkDate(value)) {
            ShowMessage("<font color='red'>" + hint + "格式：<b>" + getTodayDate() + "</b></font> ");
            element.focus();
            return false;
        }
    }
    return true;
}

//A date box counts as given when it is on the page and not empty.
function isValidDateRange(startId, endId) {
    if (!isValidDate(startId, "起始日期有误。")) return false;
    if (!isValidDate(endId, "终止日期有误。")) return false;
    var startBox = document.getElementById(startId);
    var endBox = document.getElementById(endId);
    var hasStart = startBox && trim(startBox.value) != "";
    var hasEnd = endBox && trim(endBox.value) != "";
    if (!hasStart && hasEnd) {
        ShowMessage("<font color='red'>请输入起始日期。</font>");
        if (startBox) startBox.focus();
        return false;
    }
    if (hasStart && !hasEnd) {
        ShowMessage("<font color='red'>请输入终止日期。</font>");
        if (endBox) endBox.focus();
        return false;
    }
    if (hasStart && hasEnd && parseDateText(startBox.value) > parseDateText(endBox.value)) {
        ShowMessage("<font color='red'>日期范围有误。</font>");
        startBox.focus();
        return false;
    }
    return true;
}

function validate_checkbox(name, warning) {
    var boxes = document.getElementsByName(name);
    if (!boxes || boxes.length == 0) return true;
    for (var i = 0; i < boxes.length; i++) {
        if (boxes[i].checked) return true;
    }
    ShowMessage("<font color='red'>" + warning + "</font>");
    return false;
}

//============================================================
//Default
//============================================================
function LoadHomePage() {
    var body = "seed=" + Math.random()
        + "&CategoryID=" + escape(GetFieldValue("selCategory"))
        + "&GradeID=" + escape(GetFieldValue("selGrade"))
        + "&CreateDate=" + escape(GetFieldValue("txtCreateDate"));
    PostRequest("Get_HomePage", body, CheckLoadHomePage);
}

function CheckLoadHomePage() {
    if (!RequestDone()) {
        if (RequestFailed()) ShowMessage(ReadFailedMessage);
        return;
    }
    var reply = xmlHttp.responseText;
    if (reply == "203") {
        GoTo("Default.htm");
    } else if (reply == "204") {
        ShowMessage("<font color='red'>提交的数据含有非法字符。</font>");
    } else {
        var content = document.getElementById("divContent");
        if (content) content.innerHTML = reply;
    }
    LoadHomePageReport(GetFieldValue("selCategory"), GetFieldValue("selGrade"), GetFieldValue("txtCreateDate"));
}

//Monday of the week before (offset -7) or after (offset 7) the date in txtCreateDate.
function MoveWeek(offset) {
    if (!isValidDate("txtCreateDate", "日期有误。")) return false;
    var box = document.getElementById("txtCreateDate");
    if (!box || trim(box.value) == "") return false;
    var date = parseDateText(box.value);
    var weekday = date.getDay() == 0 ? 7 : date.getDay();
    date.setDate(date.getDate() + offset - (weekday - 1));
    box.value = formatDate(date);
    return true;
}

function PrevWeek() {
    return MoveWeek(-7);
}

function NextWeek() {
    return MoveWeek(7);
}

function LoadHomePageReport(curCategoryID, curGradeID, curDate) {
    if (!isValidDateRange("txtReportStartDate", "txtReportEndDate")) return false;
    if (!validate_checkbox("chkReportCategory", "请选择评分项目。")) return false;
    var body = "seed=" + Math.random()
        + "&ReportCurCategoryID=" + (curCategoryID == undefined ? "" : curCategoryID)
        + "&ReportCurGradeID=" + (curGradeID == undefined ? "" : curGradeID)
        + "&ReportCurDate=" + (curDate == undefined ? "" : curDate)
        + "&ReportGradeID=" + escape(GetFieldValue("selReportGrade"))
        + "&ReportStartDate=" + escape(GetFieldValue("txtReportStartDate"))
        + "&ReportEndDate=" + escape(GetFieldValue("txtReportEndDate"))
        + "&ReportSchoolWeek=" + escape(GetFieldValue("selReportSchoolWeek"));
    var boxes = document.getElementsByName("chkReportCategory");
    for (var i = 0; i < boxes.length; i++) {
        if (boxes[i].checked) body += "&ReportCategory=" + escape(trim(boxes[i].value));
    }
    PostRequest("Get_HomePage_Report", body, CheckLoadHomePageReport);
    return true;
}

function CheckLoadHomePageReport() {
    if (!RequestDone()) {
        if (RequestFailed()) ShowMessage(ReadFailedMessage);
        return;
    }
    var reply = xmlHttp.responseText;
    if (reply == "203") {
        GoTo("Default.htm");
    } else if (reply == "204") {
        ShowMessage("<font color='red'>提交的数据含有非法字符。</font>");
    } else {
        var report = document.getElementById("divReport");
        if (report) report.innerHTML = reply;
    }
}

//The term select's values are the first and the last day joined by a backtick.
function selectReportSchoolWeek(value) {
    var parts = String(value).split("`");
    if (parts.length != 2) return;
    var startBox = document.getElementById("txtReportStartDate");
    var endBox = document.getElementById("txtReportEndDate");
    if (startBox) startBox.value = parts[0];
    if (endBox) endBox.value = parts[1];
}

//============================================================
//Login
//============================================================
//Writes the trimmed value back into the field and returns it.
function TrimField(name) {
    var element = document.getElementById(name);
    if (!element) {
        var named = document.getElementsByName(name);
        if (named && named.length > 0) element = named[0];
    }
    if (!element || element.value == undefined) return "";
    if (element.type == "radio" || element.type == "checkbox") return GetFieldValue(name);
    element.value = trim(element.value);
    return element.value;
}

function FocusField(name) {
    var element = document.getElementById(name);
    if (!element) {
        var named = document.getElementsByName(name);
        if (named && named.length > 0) element = named[0];
    }
    if (element && element.focus) element.focus();
}

function CheckLoginInput() {
    var username = TrimField("Username");
    var password = TrimField("Password");
    if (username == "") {
        ShowMessage("<font color='red'>请输入用户名。</font>");
        FocusField("Username");
        return false;
    }
    if (password == "") {
        ShowMessage("<font color='red'>请输入密码。</font>");
        FocusField("Password");
        return false;
    }
    return true;
}

function Login() {
    if (!CheckLoginInput()) return false;
    var body = "seed=" + Math.random()
        + "&Username=" + escape(GetFieldValue("Username"))
        + "&Password=" + escape(GetFieldValue("Password"));
    PostRequest("/AuthorizeUser", body, CheckLogin);
    return false;
}

function CheckLogin() {
    if (!RequestDone()) return;
    var reply = trim(xmlHttp.responseText);
    if (reply == "201") {
        ShowMessage("<font color='red'>用户名不存在。</font>");
    } else if (reply == "202") {
        ShowMessage("<font color='red'>密码错误。</font>");
    } else if (reply == "204") {
        ShowMessage("<font color='red'>用户名或密码含有非法字符。</font>");
    } else if (reply == "206") {
        ShowMessage("<font color='red'>登录失败次数过多，请稍后再试。</font>");
    } else if (reply != "") {
        GoTo(reply);
    }
}

//============================================================
//Register
//============================================================
var UserFieldNames = ["UserType", "Username", "Password", "Name", "Sex", "ID", "Duty", "Address", "EMail",
    "Phone", "QQ", "WX", "Birthday", "Photo", "Note", "IP"];

function UserFieldsBody(withUsername) {
    var body = "seed=" + Math.random();
    for (var i = 0; i < UserFieldNames.length; i++) {
        var name = UserFieldNames[i];
        if (name == "Username" && !withUsername) continue;
        body += "&" + name + "=" + escape(GetFieldValue(name));
    }
    return body;
}

//The checks shared by the registration and the user information page, in their order.
function CheckUserFields(withUsername) {
    var fields = ["AgainPassword"].concat(UserFieldNames);
    for (var i = 0; i < fields.length; i++) TrimField(fields[i]);
    if (withUsername && GetFieldValue("Username") == "") {
        ShowMessage("<font color='red'>请输入用户名。</font>");
        FocusField("Username");
        return false;
    }
    //On the user data page an empty password keeps the current one.
    var password = GetFieldValue("Password");
    if (withUsername && password == "") {
        ShowMessage("<font color='red'>请输入密码。</font>");
        FocusField("Password");
        return false;
    }
    if (password != "" && password.length < 8) {
        ShowMessage("<font color='red'>密码至少需要8个字符。</font>");
        FocusField("Password");
        return false;
    }
    if (password != GetFieldValue("AgainPassword")) {
        ShowMessage("<font color='red'>重复密码不一致。</font>");
        FocusField("AgainPassword");
        return false;
    }
    var email = GetFieldValue("EMail");
    if (email != "" && !/^\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*$/.test(email)) {
        ShowMessage("<font color='red'>EMail不正确。</font>");
        FocusField("EMail");
        return false;
    }
    var birthday = GetFieldValue("Birthday");
    if (birthday != "" && !checkDate(birthday)) {
        ShowMessage("<font color='red'>出生日期有误。</font>");
        FocusField("Birthday");
        return false;
    }
    return true;
}

function checkRegisterInput() {
    return CheckUserFields(true);
}

function UserRegister() {
    if (!checkRegisterInput()) return false;
    PostRequest("/UserRegister", UserFieldsBody(true), CheckUserRegister);
    return false;
}

function CheckUserRegister() {
    if (!RequestDone()) return;
    var reply = trim(xmlHttp.responseText);
    if (reply == "208") {
        ShowMessage("<font color='red'>已存在用户名。</font>");
    } else if (reply == "209") {
        ShowMessage("<font color='red'>用户注册失败。</font>");
    } else if (reply == "204") {
        ShowMessage("<font color='red'>用户资料含有非法字符。</font>");
    } else if (reply != "") {
        GoTo(reply);
    }
}

//============================================================
//UserInfo
//============================================================
function checkUserInfoInput() {
    return CheckUserFields(false);
}

function UserInfo() {
    if (!checkUserInfoInput()) return false;
    PostRequest("/UserInfo", UserFieldsBody(false), CheckUserInfo);
    return false;
}

function CheckUserInfo() {
    if (!RequestDone()) return;
    var reply = trim(xmlHttp.responseText);
    if (reply == "203") {
        GoTo("UserInfo.htm");
    } else if (reply == "214") {
        ShowMessage("<font color='red'>用户资料更新失败。</font>");
    } else if (reply == "204") {
        ShowMessage("<font color='red'>用户资料含有非法字符。</font>");
    } else if (reply == "0") {
        ShowMessage("<font color='green'>用户资料更新成功。</font>");
    }
}

//============================================================
//ClassMark
//============================================================
function LoadClassMarkPage() {
    var body = "seed=" + Math.random()
        + "&CategoryID=" + escape(GetFieldValue("selCategory"))
        + "&Period=" + escape(GetFieldValue("selPeriod"))
        + "&CreateDate=" + escape(GetFieldValue("txtCreateDate"));
    PostRequest("Get_ClassMarkPage", body, CheckLoadClassMarkPage);
}

function CheckLoadClassMarkPage() {
    if (!RequestDone()) {
        if (RequestFailed()) ShowMessage("<font color='red'>加载评分页面出错。</font>");
        return;
    }
    var reply = xmlHttp.responseText;
    if (reply == "203") {
        GoTo("ClassMark.htm");
    } else if (reply == "204") {
        ShowMessage("<font color='red'>提交的数据含有非法字符。</font>");
    } else if (reply == "806") {
        ShowMessage("<font color='red'>加载评分页面出错。</font>");
    } else {
        var content = document.getElementById("divContent");
        if (content) content.innerHTML = reply;
    }
}

function HiddenValue(id, fallback) {
    var element = document.getElementById(id);
    if (!element) return fallback;
    return trim(element.value);
}

//Checks one score of a category without detail rules; false (with the message shown) when it is refused.
//The scale's values are min, min + step, ... up to max, as the server takes them.
function CheckScore(element, value, min, max, step) {
    var message = "";
    var score = parseInt(value, 10);
    if (value != score) {
        message = "<font color='red'>请输入整数。</font>";
    } else if (score < parseFloat(min) || score > parseFloat(max)) {
        message = "<font color='red'>分数 <b>" + value + "</b> 不在值域 [<b>" + min + "," + max + "</b>] 内。</font>";
    } else if (parseFloat(step) > 0 && (score - parseFloat(min)) % parseFloat(step) != 0) {
        message = "<font color='red'>分数 <b>" + value + "</b> 不是步长 <b>" + step + "</b> 的倍数。</font>";
    }
    if (message == "") return true;
    ShowMessage(message);
    if (element.focus) element.focus();
    return false;
}

function PostClassMark() {
    if (!isValidDate("txtCreateDate", "日期有误。")) return false;
    var form = document.getElementById("ClassMarkForm");
    if (!form && document.forms) form = document.forms["ClassMarkForm"];
    if (!form) return false;
    var min = HiddenValue("Min", "0");
    var max = HiddenValue("Max", "100");
    var step = HiddenValue("Step", "1");
    var detailed = parseInt(HiddenValue("CategoryDetailed", "0"), 10) || 0;
    var body = "seed=" + Math.random();
    for (var i = 0; i < form.elements.length; i++) {
        var element = form.elements[i];
        var name = element.name;
        if (!name) continue;
        var value = trim(element.value);
        if (name.substring(0, 14) == "txtClassScore-") {
            if (value != "" && detailed == 0 && !CheckScore(element, value, min, max, step)) return false;
            body += "&" + name + "=" + escape(value);
        } else if (name.substring(0, 20) == "txtClassScoreDetail-") {
            if (value != "") body += "&" + name + "=" + escape(value);
        } else {
            body += "&" + name + "=" + escape(value);
        }
    }
    PostRequest("PostClassMark", body, CheckPostClassMark);
    return false;
}

//An empty reply is the server's word for scores it could not store: the teacher must not take them for saved.
function CheckPostClassMark() {
    var failed = "<font color='Red'>保存失败，请稍后重试。</font>";
    if (!RequestDone()) {
        if (RequestFailed()) ShowMessage(failed);
        return;
    }
    var reply = trim(xmlHttp.responseText);
    var messages = {
        "": failed,
        "800": "<font color='Green'>评分成功！</font>",
        "801": "<font color='Red'>评分项目有误。</font>",
        "802": "<font color='Red'>没有项目评分权限。</font>",
        "803": "<font color='Red'>没有班级评分权限。</font>",
        "804": "<font color='Red'>班级所属年级有误。</font>",
        "805": "<font color='Red'>评分数据有误。</font>"
    };
    if (reply == "203") {
        GoTo("ClassMark.htm");
    } else if (messages.hasOwnProperty(reply)) {
        ShowMessage(messages[reply]);
    }
}

//Opens the score-detail window of one class; the window's confirm button writes the sum and the detail back.
function OpenScoreDetailDiv(title, classId, count) {
    var titleBox = document.getElementById("divTitle");
    if (titleBox) titleBox.innerHTML = title;
    var classBox = document.getElementById("ParamClassID");
    if (classBox) classBox.value = classId;
    ShowElement("divBG", true);
    ShowElement("tblScoreDetail", true);
    for (var i = 0; i < count; i++) {
        var input = document.getElementById("s" + i);
        if (input) input.value = "";
    }
    var detail = document.getElementById("txtClassScoreDetail-" + classId);
    if (!detail) return;
    var parts = String(detail.value).split("`");
    if (parts.length != count) return;
    for (var j = 0; j < count; j++) {
        var part = document.getElementById("s" + j);
        if (part) part.value = parts[j];
    }
}
