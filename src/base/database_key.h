// The page key of both databases: a setting outside Config.ini that is never logged or shown.
#pragma once

#include <filesystem>
#include <string>

namespace orvanta {

// ORVANTA_DB_KEY when set, else the content of AppFolder/Database/Orvanta.key (first line, without
// its line end), else empty (unencrypted files). A key file owned by another user than the one the
// program runs as, one that others than its owner may read or write, or one that exists but cannot be
// read is refused with std::runtime_error (whose text never holds the key).
std::string ReadDatabaseKey(const std::filesystem::path& appFolder);

}  // namespace orvanta
