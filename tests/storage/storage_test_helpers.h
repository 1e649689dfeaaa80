// Small helpers shared by the storage tests.
#pragma once

#include <filesystem>
#include <string>

#include "test_support.h"

namespace orvanta::test {

// The first 16 bytes of a file: "SQLite format 3" and its zero for a plain database.
inline bool HasPlainSqliteHeader(const std::filesystem::path& file) {
    return ReadFile(file).compare(0, 16, std::string("SQLite format 3\0", 16)) == 0;
}

// Everything written into the log folder so far.
inline std::string ReadLogFolder(const std::filesystem::path& folder) {
    std::string all;
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) all += ReadFile(entry.path());
    return all;
}

}  // namespace orvanta::test
