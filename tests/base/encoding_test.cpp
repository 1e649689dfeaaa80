#include "base/encoding.h"

#include <gtest/gtest.h>

using namespace orvanta;

TEST(Encoding, DecodeRequestValueForms) {
    const struct {
        const char* raw;
        bool plusIsSpace;
        const char* expected;
    } cases[] = {
        {"%u4E2D%u6587", true, "中文"},                    // escape()
        {"%u4E2Da%20b%u6587", true, "中a b文"},            // escape() mixes %XX and %uXXXX
        {"%E4%B8%AD%E6%96%87", true, "中文"},              // UTF-8 bytes
        {"%D6%D0%CE%C4", true, "中文"},                    // GBK bytes of a GB2312 form
        {"%E9t%E9", true, "\xC3\xA9t\xC3\xA9"},            // neither: Latin-1 (été)
        {"hello+world", true, "hello world"},
        {"hello+world", false, "hello+world"},
        {"a%2Bb", true, "a+b"},
        {"100%", true, "100%"},                           // a stray percent sign stays
        {"%zz%4", true, "%zz%4"},
        {"%uD83D%uDE00", true, "\xF0\x9F\x98\x80"},        // surrogate pair of escape()
        {"%uD83Dx", true, "\xEF\xBF\xBDx"},                // lone surrogate
        {"", true, ""},
        {"中文", true, "中文"},                            // already UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeRequestValue(c.raw, c.plusIsSpace), c.expected) << c.raw;
}

TEST(Encoding, GbkRoundTrip) {
    EXPECT_EQ(Utf8ToGbk("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Utf8ToGbk("abc"), "abc");
    // Characters without a GBK code survive through GB18030.
    for (const char* text : {"中文 • 〜 ・ 评分成功！", "A\xF0\x9F\x98\x80Z", ""}) {
        const std::string encoded = Utf8ToGbk(text);
        EXPECT_EQ(GbkToUtf8(encoded), text);
    }
    EXPECT_NE(Utf8ToGbk("•").find_first_not_of('?'), std::string::npos);
    EXPECT_EQ(GbkToUtf8("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(Encoding, Utf8ValidityAndLatin1) {
    EXPECT_TRUE(IsValidUtf8("plain 中文 \xF0\x9F\x98\x80"));
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_FALSE(IsValidUtf8("\xD6\xD0"));          // GBK bytes
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));          // cut off
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
    EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
}
