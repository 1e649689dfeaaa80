// The duty page's template as written in src/web/assets/duty_page.html (UTF-8), embedded at build
// time. The six pages of Misc.db are the operator's to change; this one is the program's own.
#pragma once

#include <string_view>

namespace orvanta::embedded {

extern const std::string_view duty_page_html;

}  // namespace orvanta::embedded
