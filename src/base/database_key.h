// The page key of both databases: a setting outside Config.ini that is never logged or shown.
#pragma once

#include <filesystem>
#include <string>

namespace orvanta {

// ORVANTA_DB_KEY when set, else the content of AppFolder/Database/Orvanta.key (first line, without
// its line end), else empty (unencrypted files). A key file that others than its owner may read or
// write is refused with std::runtime_error.
std::string ReadDatabaseKey(const std::filesystem::path& appFolder);

}  // namespace orvanta
