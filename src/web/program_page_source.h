// The template of the pages the program makes itself (评分统计, 未评分一览) as written in
// src/web/assets/program_page.html (UTF-8), embedded at build time. The six pages of Misc.db are the
// operator's to change; this one is the program's own.
#pragma once

#include <string_view>

namespace orvanta::embedded {

extern const std::string_view program_page_html;

}  // namespace orvanta::embedded
