// The six page templates a new Misc.db is seeded with, one file each in src/storage/assets/. They are
// served as they are stored, after the site has filled the #...# placeholders: the title once per
// service start, the navigation bar and the user line per request. The pages load the client script
// /Template/Default/inc, which relies on the ids used there (divLoading, tblMessage, divResult,
// divContent, divReport, ClassMarkForm, divBG, the form fields, menubar/menuN/contentN).
//
// Each file is a whole page with its own copy of the frame (head, top bar, overlays): every page is a
// template of its own, so a frame change has to be made in each file that should have it. The doctype
// keeps browsers in quirks mode on purpose: the full-window overlay tables rely on height="100%"
// meaning the window.

#include <string>
#include <vector>

#include "storage/default_page_sources.h"
#include "storage/misc_db.h"

namespace orvanta {

const std::vector<TDefaultPage>& DefaultPages() {
    static const std::vector<TDefaultPage> pages = {
        {"Default.htm", std::string(embedded::Default_html)},
        {"Login.htm", std::string(embedded::Login_html)},
        {"Register.htm", std::string(embedded::Register_html)},
        {"UserInfo.htm", std::string(embedded::UserInfo_html)},
        {"About.htm", std::string(embedded::About_html)},
        {"ClassMark.htm", std::string(embedded::ClassMark_html)},
    };
    return pages;
}

}  // namespace orvanta
