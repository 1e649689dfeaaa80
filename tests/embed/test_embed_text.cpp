// orvanta_embed_text must hand the program every byte of a file unchanged: the site's pages and script
// are embedded with it, and a school's browser sees exactly those bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "embed_text_fixtures.h"

namespace orvanta::embedded {
namespace {

std::string ReadFixture(const char* name) {
    std::ifstream in(std::filesystem::path(ORVANTA_EMBED_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbedText, KeepsEveryByteOfTheFile) {
    EXPECT_EQ(awkward_txt, ReadFixture("awkward.txt"));
    EXPECT_EQ(empty_txt, ReadFixture("empty.txt"));
    EXPECT_EQ(all_bytes_bin, ReadFixture("all_bytes.bin"));
    EXPECT_EQ(name_with_dots_js, ReadFixture("name-with.dots.js"));
}

// Checked against literal bytes as well, so that a fixture damaged on checkout (line ends converted,
// say) cannot make the comparison above pass with the wrong content.
TEST(EmbedText, KeepsDelimitersLineEndsNulAndNonAsciiBytes) {
    using namespace std::string_view_literals;
    EXPECT_EQ(awkward_txt,
              "R\"JS(raw )JS\" and )\" and )~\" end\r\n"
              "quote \" apostrophe ' backslash \\ trigraph ?\?= \\x41\rlone CR\n"
              "\xe8\xaf\x84\xe5\x88\x86 utf-8, \xc6\xc0\xb7\xd6 gbk, nul \0 here, no final line end"sv);
    EXPECT_EQ(awkward_txt.size(), 146u);
}

TEST(EmbedText, AnEmptyFileIsAnEmptyText) {
    EXPECT_TRUE(empty_txt.empty());
    ASSERT_NE(empty_txt.data(), nullptr);
}

TEST(EmbedText, EveryByteValueSurvives) {
    ASSERT_EQ(all_bytes_bin.size(), 256u);
    for (std::size_t i = 0; i < all_bytes_bin.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(all_bytes_bin[i]), i) << "byte " << i;
    }
}

// The terminating NUL lets the text be handed to C functions without a copy.
TEST(EmbedText, IsFollowedByANulOutsideTheText) {
    EXPECT_EQ(name_with_dots_js, "x\n");
    EXPECT_EQ(name_with_dots_js.data()[name_with_dots_js.size()], '\0');
    EXPECT_EQ(awkward_txt.data()[awkward_txt.size()], '\0');
}

}  // namespace
}  // namespace orvanta::embedded
