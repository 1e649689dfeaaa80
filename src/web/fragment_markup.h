// Markup pieces every fragment builder shares: the roll-over picture buttons (an image input that swaps
// to its hover picture through the client script's MM_swapImage / MM_swapImgRestore) and the
// <option> elements of the selectors.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// <input type="image" ...> with its onclick handler, closed. A size of 0 is left out.
std::string ImageButton(std::string_view id, std::string_view picture, std::string_view hoverPicture, int width,
                        int height, std::string_view onClick);

// <option value="..">text</option>, marked "selected=true" when chosen. value and text are written
// as given: callers escape what came from the database.
void AppendOption(std::string& out, bool selected, std::string_view value, std::string_view text);

// The whole fragment a weekly view answers when the database cannot be read: the client script puts it
// where the table would be, so the reader sees the failure instead of a school without marks.
inline constexpr const char* kReadFailureFragment = "<font color='red'>读取数据出错，请稍后重试。</font>";

}  // namespace orvanta
