/*
 * Builds HTML fragments by plain string concatenation: a roll-over image button, and option
 * elements appended to a caller's buffer, writing every value as given.
 */
#include "web/fragment_markup.h"

namespace orvanta {

std::string ImageButton(std::string_view id, std::string_view picture, std::string_view hoverPicture, int width,
                        int height, std::string_view onClick) {
    // One copy of the id serves as the name, the id and the MM_swapImage target, so the swap finds
    // this same input.
    const std::string name(id);
    std::string out = "<input type=\"image\" name=\"" + name + "\" id=\"" + name + "\" src=\"" +
                      std::string(picture) + "\"";
    // Zero or a negative size leaves the attribute out.
    if (width > 0) out += " width=\"" + std::to_string(width) + "\"";
    if (height > 0) out += " height=\"" + std::to_string(height) + "\"";
    out += " border=\"0\" style=\"vertical-align:middle\" onmouseout=\"MM_swapImgRestore()\" onmouseover=\"MM_swapImage('" +
           name + "','','" + std::string(hoverPicture) + "',1)\" onclick=\"" + std::string(onClick) + "\">";
    return out;
}

void AppendOption(std::string& out, bool selected, std::string_view value, std::string_view text) {
    out += selected ? "<option selected=true value=\"" : "<option value=\"";
    out += value;
    out += "\">";
    out += text;
    out += "</option>";
}

}  // namespace orvanta
