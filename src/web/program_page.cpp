#include "web/program_page.h"

#include "base/text_helpers.h"
#include "web/program_page_source.h"

namespace orvanta {

std::string ProgramPage(std::string_view unitName, std::string_view caption, std::string_view titleImage,
                        const std::string& body) {
    std::string page(embedded::program_page_html);
    ReplaceAllInPlace(page, "#标题#", HtmlEscape(std::string(unitName)) + " - " + std::string(caption));
    ReplaceAllInPlace(page, "#标题图片#", std::string(titleImage));
    ReplaceAllInPlace(page, "#页面名称#", std::string(caption));
    // The content last, so that nothing in it is taken for a placeholder.
    ReplaceAllInPlace(page, "#页面内容#", body);
    return page;
}

}  // namespace orvanta
