// The fixture files tests/CMakeLists.txt embeds with orvanta_embed_text.
#pragma once

#include <string_view>

namespace orvanta::embedded {

extern const std::string_view awkward_txt;
extern const std::string_view empty_txt;
extern const std::string_view all_bytes_bin;
extern const std::string_view name_with_dots_js;

}  // namespace orvanta::embedded
