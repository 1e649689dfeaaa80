// Pieces of a scoring form fragment that the tests look into.
#pragma once

#include <cstddef>
#include <string>

namespace orvanta::test {

// How often part occurs in text, without overlaps.
inline std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The class part of a scoring form: what stands inside <table align="left">; empty when there is none.
inline std::string ClassPart(const std::string& html) {
    const std::string open = "<tr><td><table align=\"left\">";
    const auto start = html.find(open);
    const auto end = html.find("</table></td></tr><tr><td align=\"center\" height=\"50\">");
    if (start == std::string::npos || end == std::string::npos) return {};
    return html.substr(start + open.size(), end - start - open.size());
}

}  // namespace orvanta::test
