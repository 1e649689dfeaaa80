// Small helpers shared by the storage tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/program_log.h"
#include "storage/orvanta_db.h"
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

// A new main database with its schema and seed rows in a temporary folder, with a program log.
class TMainDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log = std::make_unique<TLogFile>(Dir.Path() / "Log", "orvanta");
        Db = std::make_unique<TDBOrvanta>((Dir.Path() / "Orvanta.db").string(), "", Log.get());
        Db->CreateSchema();
    }

    TTempDir Dir;
    std::unique_ptr<TLogFile> Log;
    std::unique_ptr<TDBOrvanta> Db;
};

}  // namespace orvanta::test
