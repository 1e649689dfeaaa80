// A document written whole or not at all: the new content replaces the file only when every byte is on
// the disk; a missing folder or a full disk leaves the old file and no temporary one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/durable_files.h"
#include "disk_faults.h"
#include "test_support.h"

namespace orvanta::test {
namespace {

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(WriteFileDurably, ReplacesTheFileWithTheWholeNewContent) {
    TTempDir dir;
    const auto file = dir.Path() / "报表.xlsx";
    WriteFileDurably(file, "first");
    WriteFileDurably(file, std::string(100000, 'x'));
    EXPECT_EQ(Read(file), std::string(100000, 'x'));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(WriteFileDurably, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    TTempDir dir;
    EXPECT_THROW(WriteFileDurably(dir.Path() / "missing" / "a.pdf", "x"), std::filesystem::filesystem_error);
    const auto file = dir.Path() / "a.pdf";
    WriteFileDurably(file, "old content");
    {
        TFileSizeLimit limit(4096);
        EXPECT_THROW(WriteFileDurably(file, std::string(100000, 'y')), std::filesystem::filesystem_error);
    }
    EXPECT_EQ(Read(file), "old content");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace orvanta::test
