/*
 * Builds roll-over image inputs: RollOverImageInput writes the open tag, and ImageButton appends
 * an onclick handler and closes it.
 */
#include "web/image_button.h"

namespace orvanta {

std::string RollOverImageInput(std::string_view id, std::string_view picture, std::string_view hoverPicture,
                               int width, int height) {
    const std::string name(id);
    // id serves as name, as id and as the image name passed to MM_swapImage; every text is
    // inserted unescaped.
    std::string out = "<input type=\"image\" name=\"" + name + "\" id=\"" + name + "\" src=\"" +
                      std::string(picture) + "\"";
    // A zero or negative size leaves its attribute out.
    if (width > 0) out += " width=\"" + std::to_string(width) + "\"";
    if (height > 0) out += " height=\"" + std::to_string(height) + "\"";
    out += " border=\"0\" style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" onmouseover=\"MM_swapImage('" +
           name + "','','" + std::string(hoverPicture) + "',1)\"";
    return out;
}

std::string ImageButton(std::string_view id, std::string_view picture, std::string_view hoverPicture, int width,
                        int height, std::string_view onClick) {
    return RollOverImageInput(id, picture, hoverPicture, width, height) + " onclick=\"" + std::string(onClick) +
           "\">";
}

}  // namespace orvanta
