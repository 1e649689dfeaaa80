// The site-level part of the page builder: template folder, navigation bars, page texts and their
// titles, static file lookup and the wrapper of generated pages.
#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "base/text_helpers.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

// The marker in the page texts that ApplyTitles replaces with the unit name and the page's title.
const std::string kTitlePlaceholder = "#标题#";

// Splits a relative request path at "/" and "\"; nothing when the path could leave the folder it
// is looked up in (absolute, drive letter, "..") or names no file (empty piece, trailing slash).
std::optional<std::vector<std::string>> SafeSegments(const std::string& path) {
    // Empty text, a NUL byte or a leading separator (an absolute path) give nothing.
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    if (path.front() == '/' || path.front() == '\\') return std::nullopt;
    std::vector<std::string> segments;
    std::string current;
    // Closes one piece. An empty piece (from "//" or a trailing slash) or ".." fails the whole
    // path, and "." is dropped. For example, "img/./a.gif" gives [img, a.gif], while "img//a.gif"
    // and "../a.gif" give nothing.
    auto finish = [&]() -> bool {
        if (current.empty() || current == "..") return false;
        if (current != ".") segments.push_back(current);
        current.clear();
        return true;
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!finish()) return std::nullopt;
        } else {
            current += c;
        }
    }
    if (!finish()) return std::nullopt;
    // A path made only of "." pieces names no file.
    if (segments.empty()) return std::nullopt;
    const std::string& first = segments.front();
    // Only the first piece is checked, since a drive prefix can stand only at the start; for
    // example, "c:\x.gif" splits into "c:" and "x.gif" and is refused.
    if (first.size() >= 2 && first[1] == ':') return std::nullopt;  // "c:" of a drive path
    return segments;
}

// The entry of folder whose name equals name without regard to ASCII letter case; an exact match
// wins, then the first in name order.
std::filesystem::path FindEntry(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    std::filesystem::path exact = folder / name;
    // The exact name is tried first with a single exists check, and the folder is listed only when
    // it is missing. A listing error ends the scan with what was found so far.
    if (std::filesystem::exists(exact, ec)) return exact;
    std::string wanted = LowerAscii(name);
    std::vector<std::filesystem::path> matches;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (LowerAscii(it->path().filename().string()) == wanted) matches.push_back(it->path());
    }
    if (matches.empty()) return {};
    // Sorting gives a stable answer when several entries differ only in case, such as A.gif and
    // a.gif.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// Compares whole path components, so /srv/Web/a.gif is inside /srv/Web, but /srv/WebX/a.gif is
// not, though a plain string prefix test would accept it.
bool IsInside(const std::filesystem::path& candidate, const std::filesystem::path& root) {
    auto c = candidate.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++c) {
        if (r->empty()) continue;  // trailing separator of the root
        if (c == candidate.end() || *c != *r) return false;
    }
    return true;
}

}  // namespace

// Both navigation bars start as empty strings rather than null, so a request before BuildNavBars
// gets an empty bar. TemplateFolder_ stays empty until ResetTemplate or PrepareSite, and until
// then ResolveStaticFile searches only the web folder.
TWebService::TWebService(TServiceState& state, std::string templateName)
    : State_(state),
      TemplateName_(std::move(templateName)),
      PageSource_(0),
      WebFolder_(state.AppFolder / "Web"),
      NavSignedIn_(std::make_shared<const std::string>()),
      NavSignedOut_(std::make_shared<const std::string>()) {}

void TWebService::ResetTemplate() {
    TemplateName_ = "Default";
    TemplateFolder_ = WebFolder_ / "Template" / TemplateName_;
}

// The order matters: the template folder is set before anything uses it, and the page texts are
// loaded before ApplyTitles puts titles into them.
void TWebService::PrepareSite() {
    TemplateFolder_ = WebFolder_ / "Template" / TemplateName_;
    BuildNavBars();
    LoadPages();
    ApplyTitles();
}

void TWebService::BuildNavBars() {
    // Both bars are built outside the lock and swapped in under it. A request still holding the
    // old shared pointer keeps reading the old text, which lives until that request lets go of it.
    std::string signedOut =
        "<a href=\"/\"><img src=\"Home.gif\" Border=\"0\"></a><a href=\"ClassMark.htm\"><img src=\"ClassMark.gif\" "
        "Border=\"0\"></a><a href=\"Login.htm\"><img src=\"Login.gif\" Border=\"0\"></a>";
    // The register link appears only while registration is allowed; a change of AllowRegister
    // shows at the next BuildNavBars.
    if (State_.AllowRegister) signedOut += "<a href=\"Register.htm\"><img src=\"Register.gif\" Border=\"0\"></a>";
    signedOut += "<a href=\"About.htm\"><img src=\"About.gif\" Border=\"0\"></a>";
    auto in = std::make_shared<const std::string>(
        "<a href=\"/\"><img src=\"Home.gif\" Border=\"0\"></a><a href=\"ClassMark.htm\"><img src=\"ClassMark.gif\" "
        "Border=\"0\"></a><a href=\"Statistics.htm\"><img src=\"Statistics.gif\" Border=\"0\" alt=\"评分统计\"></a>"
        "<a href=\"Duty.htm\"><img src=\"Duty.gif\" Border=\"0\" alt=\"未评分一览\"></a>"
        "<a href=\"About.htm\"><img src=\"About-Share.gif\" Border=\"0\"></a><a "
        "href=\"UserInfo.htm\"><img src=\"UserInfo.gif\" Border=\"0\"></a><a href=\"Logout\"><img "
        "src=\"Logout.gif\" Border=\"0\"></a>");
    auto out = std::make_shared<const std::string>(std::move(signedOut));
    TMutexLock lock(NavMutex_);
    NavSignedIn_ = std::move(in);
    NavSignedOut_ = std::move(out);
}

std::shared_ptr<const std::string> TWebService::NavSignedIn() const {
    TMutexLock lock(NavMutex_);
    return NavSignedIn_;
}

std::shared_ptr<const std::string> TWebService::NavSignedOut() const {
    TMutexLock lock(NavMutex_);
    return NavSignedOut_;
}

void TWebService::LoadPages() {
    DefaultPage_ = LoadPageText("Default.htm");
    LoginPage_ = LoadPageText("Login.htm");
    RegisterPage_ = LoadPageText("Register.htm");
    UserInfoPage_ = LoadPageText("UserInfo.htm");
    ClassMarkPage_ = LoadPageText("ClassMark.htm");
    AboutPage_ = LoadPageText("About.htm");
}

// About, Login and Register keep their raw text and get titled copies, while Default, UserInfo and
// ClassMark are replaced in place. Calling ApplyTitles again without LoadPages therefore retitles
// only the three copies.
void TWebService::ApplyTitles() {
    const std::string prefix = State_.Layout.UnitName + " - ";
    AboutTitled_ = ReplaceAll(AboutPage_, kTitlePlaceholder, prefix + "朗木软件");
    LoginTitled_ = ReplaceAll(LoginPage_, kTitlePlaceholder, prefix + "用户登录");
    RegisterTitled_ = ReplaceAll(RegisterPage_, kTitlePlaceholder, prefix + "用户注册");
    ReplaceAllInPlace(DefaultPage_, kTitlePlaceholder, prefix + "首页");
    ReplaceAllInPlace(UserInfoPage_, kTitlePlaceholder, prefix + "用户资料");
    ReplaceAllInPlace(ClassMarkPage_, kTitlePlaceholder, prefix + "班级评分");
}

std::string TWebService::LoadPageText(const std::string& fileName) {
    // Without the misc database, or when reading fails (the error is logged), the page is empty
    // text rather than an error.
    if (!State_.MiscDb) return {};
    try {
        return State_.MiscDb->ReadPage(fileName);
    } catch (const std::exception& e) {
        LogTo(State_.LogPtr(), e.what());
        return {};
    }
}

std::filesystem::path TWebService::ResolveStaticFile(const std::string& path) const {
    // Paths that could leave the folder are refused before the file system is touched.
    auto segments = SafeSegments(path);
    if (!segments) return {};
    std::error_code ec;
    // The canonical web root is the bound every answer must stay under; the template folder lies
    // within it.
    std::filesystem::path webRoot = std::filesystem::weakly_canonical(WebFolder_, ec);
    if (ec) return {};
    std::vector<std::filesystem::path> bases;
    // The template folder is searched before the web folder, so a template's file of the same name
    // wins.
    if (!TemplateFolder_.empty()) bases.push_back(TemplateFolder_);
    bases.push_back(WebFolder_);
    for (const auto& base : bases) {
        std::filesystem::path current = base;
        for (const std::string& segment : *segments) {
            current = FindEntry(current, segment);
            if (current.empty()) break;
        }
        if (current.empty() || !std::filesystem::is_regular_file(current, ec)) continue;
        std::filesystem::path real = std::filesystem::weakly_canonical(current, ec);
        // The canonical path, with links resolved, must still lie under the web root, so an entry
        // leading outside is skipped; the path answered is the one found, not its canonical form.
        if (ec || !IsInside(real, webRoot)) continue;
        return current;
    }
    return {};
}

std::string TWebService::WrapHtmlPage(const std::string& title, const std::string& body) {
    static const char* const kHead =
        "<html>\r\n"
        "<head>\r\n"
        "<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n";
    static const char* const kStyle =
        "<style type=\"text/css\">\r\n"
        "body {font-family: 宋体;font-size: 9pt;LINE-HEIGHT:22px;}\r\n"
        "html {scrollbar-face-color:#f6f6f6; scrollbar-highlight-color:#fff; scrollbar-shadow-color:#eeeeee; "
        "scrollbar-3dlight-color:#eeeeee; scrollbar-arrow-color:#000; scrollbar-track-color:#fafafa; "
        "scrollbar-darkshadow-color:#fff;}\r\n"
        "A{COLOR:navy;TEXT-DECORATION: none}\r\n"
        "A:hover{color:red;TEXT-DECORATION: none}\r\n"
        "INPUT{FONT-FAMILY: \"宋体\";FONT-SIZE: 9pt;height=15;}\r\n"
        "SELECT{FONT-FAMILY: \"宋体\";FONT-SIZE: 9pt;z-index:0;}\r\n"
        "TD{FONT-FAMILY: \"宋体\";FONT-SIZE: 9pt;LINE-HEIGHT: 18px;}\r\n"
        "textarea{FONT-FAMILY: \"宋体\";FONT-SIZE: 9pt}\r\n"
        "table{empty-cells:show;border-collapse: collapse;margin:0 auto;}\r\n"
        "table.myTable{border:1px solid #cad9ea;}\r\n"
        "table.myTable td{border:1px solid #cad9ea;padding:0 1em 0;height:26px;text-align:center;}\r\n"
        "</style>\r\n"
        "</head>\r\n"
        "<body topmargin=5>\r\n";
    // Title and body are inserted as given, so callers pass text already escaped, as RefusalBody
    // does; the head declares gb2312 as the charset.
    return std::string(kHead) + "<title>" + title + "</title>\r\n" + kStyle + body + "</body>\r\n</html>";
}

}  // namespace orvanta
