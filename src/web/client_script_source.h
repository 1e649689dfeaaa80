// The client script as written in src/web/assets/client_script.js: UTF-8, LF line ends. The build
// embeds the file unchanged (cmake/EmbedText.cmake, generated web_assets.cpp), so the script can be
// edited as JavaScript and the running program needs no file besides itself.
#pragma once

#include <string_view>

namespace orvanta::embedded {

extern const std::string_view client_script_js;

}  // namespace orvanta::embedded
