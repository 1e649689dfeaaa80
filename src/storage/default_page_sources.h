// The default page templates as written in src/storage/assets/<page>.html: UTF-8, LF line ends. The
// build embeds the files unchanged (cmake/EmbedText.cmake, generated storage_assets.cpp), so a page can
// be edited as HTML and the program needs no file besides itself to seed Misc.db.
#pragma once

#include <string_view>

namespace orvanta::embedded {

extern const std::string_view Default_html;
extern const std::string_view Login_html;
extern const std::string_view Register_html;
extern const std::string_view UserInfo_html;
extern const std::string_view About_html;
extern const std::string_view ClassMark_html;

}  // namespace orvanta::embedded
