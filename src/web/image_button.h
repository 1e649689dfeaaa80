// The roll-over picture buttons of the fragments: an image input that swaps to its hover picture
// under the mouse, through the client script's MM_swapImage / MM_swapImgRestore.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// <input type="image" ...> without its closing ">", so callers append their handler. A size of 0 is
// left out.
std::string RollOverImageInput(std::string_view id, std::string_view picture, std::string_view hoverPicture,
                               int width = 0, int height = 0);

// The same, closed, with its onclick handler.
std::string ImageButton(std::string_view id, std::string_view picture, std::string_view hoverPicture, int width,
                        int height, std::string_view onClick);

}  // namespace orvanta
