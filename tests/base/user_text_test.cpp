// The checks of account texts: user names, their comparison form, free text, e-mail addresses and
// dates as the site's script accepts them.
#include <gtest/gtest.h>

#include <string>

#include "base/user_text.h"

namespace orvanta {
namespace {

// Names need 2 to 20 characters counted by code point, so 20 ideographs of 60 bytes pass. Latin
// letters in either width, accented ones, digits, ideographs and the marks . _ - are allowed.
// Blanks, symbols, Cyrillic, kana, Hangul, Arabic digits, emoji, zero-width spaces and malformed
// bytes are not.
TEST(UserText, UserNamesTakeLettersDigitsThreeMarksAndIdeographs) {
    struct TCase {
        std::string Name;
        bool Allowed;
    } cases[] = {
        {"zhangsan", true},     {"Li.Ming_2-b", true},     {"张三", true},      {"王老师01", true},
        {"ab", true},           {"a", false},              {"张", false},       {"", false},
        {std::string(20, 'x'), true},                      {std::string(21, 'x'), false},
        {"一二三四五六七八九十一二三四五六七八九十", true},  // 20 ideographs (60 bytes)
        {"一二三四五六七八九十一二三四五六七八九十一", false},
        {"José", true},         {"ｚｈａｎｇ", true},      // Latin letters, full-width ones too
        {"li ming", false},     {"li@school", false},      {"a'b", false},      {"a<b>", false},
        {"tab\there", false},   {"аdmin", false},          // Cyrillic а
        {"ひらがな", false},     {"한국어", false},          {"١٢٣٤", false},     // kana, Hangul, Arabic digits
        {"smile😀", false},     {"zero\u200bwidth", false}, {"\xff\xfe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUserNameText(c.Name), c.Allowed) << c.Name;
}

TEST(UserText, NamesCompareWithoutCaseOrWidth) {
    EXPECT_EQ(UserNameKey("Admin"), UserNameKey("admin"));
    // Full-width letters fold to their lower-case ASCII form.
    EXPECT_EQ(UserNameKey("ＡＤＭＩＮ"), UserNameKey("admin"));
    EXPECT_EQ(UserNameKey("ZhangSan"), "zhangsan");
    EXPECT_EQ(UserNameKey("张三"), "张三");
    EXPECT_NE(UserNameKey("zhangsan"), UserNameKey("zhangsan2"));
    EXPECT_EQ(UserNameKey("\xff"), "\xff");  // malformed text compares as it is
}

// The same case and width folding applies, but only the whole name is matched, so admin2 and
// selection are allowed.
TEST(UserText, ReservedNamesAsAWholeAndWithoutCase) {
    for (const char* name : {"admin", "ADMIN", "Admin", "ａｄｍｉｎ", "管理员", "匿名", "select", "SeLeCt", "declare",
                             "truncate"})
        EXPECT_TRUE(IsReservedUserName(name)) << name;
    for (const char* name : {"admin2", "administrator", "管理员甲", "selection", "zhangsan", "and1"})
        EXPECT_FALSE(IsReservedUserName(name)) << name;
}

TEST(UserText, ControlCharactersAndLengths) {
    EXPECT_FALSE(HasControlCharacters("王 老师, 电话 123", false));
    EXPECT_TRUE(HasControlCharacters("a\tb", false));
    EXPECT_TRUE(HasControlCharacters("a\nb", false));
    // With the second argument true, CR, LF and tab are allowed; NUL, other C0 and C1 controls and
    // a cut UTF-8 sequence are still reported.
    EXPECT_FALSE(HasControlCharacters("第一行\r\n第二行\t缩进", true));
    EXPECT_TRUE(HasControlCharacters(std::string("a\0b", 3), true));
    EXPECT_TRUE(HasControlCharacters("bell\x07", true));
    EXPECT_TRUE(HasControlCharacters("c1\xc2\x85", true));  // NEL, a C1 control
    EXPECT_TRUE(HasControlCharacters("\xe4\xb8", true));    // cut UTF-8 sequence
    EXPECT_EQ(CodePointCount("张三abc"), 5u);
    EXPECT_EQ(CodePointCount(""), 0u);
    // Malformed UTF-8 gives a count of 0.
    EXPECT_FALSE(CodePointCount("\xc3"));
}

TEST(UserText, EmailAddressesAsTheScriptChecksThem) {
    for (const char* address : {"amy@school.cn", "amy.li@school.cn", "a-b+c@mail.school.edu.cn", "x_1@a-b.cn"})
        EXPECT_TRUE(IsEmailText(address)) << address;
    for (const char* address : {"amy@school", "@school.cn", "amy@.cn", "amy li@school.cn", "amy@school..cn",
                                "amy@@school.cn", "<a>@b.cn", "张@school.cn", ""})
        EXPECT_FALSE(IsEmailText(address)) << address;
}

TEST(UserText, DatesAsTheScriptChecksThem) {
    // Short() writes month and day without leading zeros.
    EXPECT_EQ(ParseClientDate("2012-5-31")->Short(), "2012-5-31");
    EXPECT_EQ(ParseClientDate("2012-05-01")->Short(), "2012-5-1");
    EXPECT_EQ(ParseClientDate("2000-2-29")->Short(), "2000-2-29");
    // The year needs four digits and the month and day one or two. The separator must be a hyphen
    // with nothing after the day, and February 29 passes only in a leap year.
    for (const char* text : {"2001-2-29", "2012-13-1", "2012-0-1", "2012-1-32", "12-1-1", "0099-1-1", "2012/1/1",
                             "2012-1-1 ", "2012-001-1", ""})
        EXPECT_FALSE(ParseClientDate(text)) << text;
}

TEST(UserText, LogSafeTextDropsControlsAndCuts) {
    // CR and LF each become ?, so the value stays on one log line.
    EXPECT_EQ(LogSafeText("li\r\nFAKE LINE"), "li??FAKE LINE");
    EXPECT_EQ(LogSafeText("张三"), "张三");
    // The limit counts bytes of kept text, and the ellipsis is added beyond it. At 7, 张三 takes 6
    // bytes and 李 would make 9, so the cut comes after 张三.
    EXPECT_EQ(LogSafeText(std::string(100, 'a'), 10), std::string(10, 'a') + "…");
    EXPECT_EQ(LogSafeText("张三李四", 7), "张三…");  // never half a character
}

}  // namespace
}  // namespace orvanta
