#include "base/encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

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

// Replies are mostly ASCII markup with Chinese text between: the result must equal what an
// independent converter (glibc's iconv) makes of the whole text.
TEST(Encoding, GbkOfMixedTextMatchesIconv) {
    auto iconvGb18030 = [](const std::string& utf8) {
        iconv_t cd = iconv_open("GB18030", "UTF-8");
        std::string out(utf8.size() * 4 + 4, '\0');
        char* in = const_cast<char*>(utf8.data());
        char* outPtr = out.data();
        size_t inLeft = utf8.size(), outLeft = out.size();
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        iconv_close(cd);
        EXPECT_NE(result, static_cast<size_t>(-1)) << utf8;
        out.resize(out.size() - outLeft);
        return out;
    };
    const char* cases[] = {
        "<td style=\"font-weight:bold;\">初一(1)班<br>张三</td>",
        "中文 at the start, ASCII in the middle, 结尾",
        "星期一<br>2024-01-01</td><td>星期二",
        "surrogate pair \xF0\x9F\x98\x80 and characters without a GBK code: \xE2\x80\xA2 \xE3\x83\xBB \xE3\x80\x9C",
        "汉",
        "plain ASCII only",
    };
    for (const char* text : cases) EXPECT_EQ(Utf8ToGbk(text), iconvGb18030(text)) << text;
}
