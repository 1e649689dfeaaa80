// A page the program makes itself (评分统计, 未评分一览) in the site's frame: the window title, the
// title picture under the navigation bar and the page's content.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// The page of caption: its window title is the unit name and the caption, its title picture
// titleImage (a file of the template folder). body is inserted as it is (HTML).
std::string ProgramPage(std::string_view unitName, std::string_view caption, std::string_view titleImage,
                        const std::string& body);

}  // namespace orvanta
