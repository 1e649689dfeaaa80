// Pieces of the request dispatcher that do not need a running server: route names, the not-found
// page, content types of static files and the screening of sign-in names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta {

// "" "/" and "\" name the home page; otherwise the path without its first character, with the
// letters A-Z lowered (route names are case-insensitive; other characters are left alone).
std::string RouteName(std::string_view path);

// The body of the not-found page for a document path (before wrapping).
std::string NotFoundBody(std::string_view path);
inline constexpr const char* kNotFoundTitle = "朗木评分在线";

// Content type of a static file by its extension.
std::string ContentTypeForFile(const std::filesystem::path& file);

// A user name is refused ("204") when it holds one of the reserved single characters (but ".", "_"
// and "-", which user names may hold) or an SQL keyword as a whole word (letter case ignored).
[[nodiscard]] bool IsRefusedUserName(std::string_view userName);

}  // namespace orvanta
