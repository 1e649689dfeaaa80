/*
 * Checks the shared string helpers: integer parsing, trimming, splitting and replacing, escaping
 * for SQL, HTML and JSON, file masks, GUID text, number formatting and the fixed word lists.
 * Tables of input and expected output pin the edge cases, and JSON escaping is also checked by
 * parsing the result with nlohmann::json.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using Items = std::vector<std::string>;

// IsInteger allows leading blanks, a sign, and $, 0x or x before hex digits, but no trailing
// blank, fraction, bare prefix or full-width digit. Decimal text must fit int64, while hex may use
// all 64 bits, so 16 F digits pass and 17 fail.
TEST(TextHelpers, IsIntegerTable) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"12", true},   {" 12", true},   {"-12", true},   {"+7", true},    {"$1F", true},
        {"0x1F", true}, {"x1f", true},   {"0", true},     {"", false},     {"12 ", false},
        {"1.5", false}, {"12a", false},  {" ", false},    {"-", false},    {"$", false},
        {"0x", false},  {"9223372036854775807", true},    {"-9223372036854775808", true},
        {"9223372036854775808", false},  {"$FFFFFFFFFFFFFFFF", true},     {"$1FFFFFFFFFFFFFFFF", false},
        {"１２", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextHelpers, ToIntConvertsLeniently) {
    EXPECT_EQ(ToInt64("$1F"), 31);
    EXPECT_EQ(ToInt64("-0x10"), -16);
    // Sixteen F digits fill all 64 bits, so the value reads back as -1.
    EXPECT_EQ(ToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(ToInt(" 42"), 42);
    EXPECT_EQ(ToInt("abc"), 0);
    EXPECT_EQ(ToInt("abc", -1), -1);
    // 99999999999 exceeds the int range, so the given fallback 5 comes back.
    EXPECT_EQ(ToInt("99999999999", 5), 5);  // beyond int
}

TEST(TextHelpers, Trim) {
    EXPECT_EQ(Trim("  a b \r\n"), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("中文 "), "中文");
}

// A separator inside single or double quotes does not split, and the quotes stay in the item.
// Empty items at either end or between two separators are kept, but blank or empty text gives no
// items at all.
TEST(TextHelpers, SplitByCharExamples) {
    const struct {
        std::string text;
        Items expected;
    } cases[] = {
        {"a`b", {"a", "b"}},
        {"a``b", {"a", "", "b"}},
        {"`a", {"", "a"}},
        {"a`b`", {"a", "b", ""}},
        {"a`", {"a", ""}},
        {"x'y`z'`w", {"x'y`z'", "w"}},
        {"x\"y`z\"`w", {"x\"y`z\"", "w"}},
        {"   ", {}},
        {"", {}},
        {"优`良", {"优", "良"}},
        {"不及格`及格`中等`良好`优秀", {"不及格", "及格", "中等", "良好", "优秀"}},
        {" a`b ", {"a", "b"}},
        {"2024-03-04`2024-03-10", {"2024-03-04", "2024-03-10"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitByChar(c.text, '`'), c.expected) << c.text;
}

TEST(TextHelpers, SplitTextSkipsWhiteSpaceAndLineEnds) {
    Items items;
    // Line ends split too, and the blanks named in the second argument are trimmed from each item.
    // The return value counts only the items added, and items already in the list stay in front.
    EXPECT_EQ(SplitText(",", " ", " a, b\r\nc", items), 3);
    EXPECT_EQ(items, (Items{"a", "b", "c"}));
    items = {"kept"};
    EXPECT_EQ(SplitText(",;", "", "1;2,3", items), 3);
    EXPECT_EQ(items, (Items{"kept", "1", "2", "3"}));
    items.clear();
    EXPECT_EQ(SplitText(",", " ", " \r\n ", items), 0);
    EXPECT_TRUE(items.empty());
    // An unclosed quotation runs to the end of the text.
    items.clear();
    EXPECT_EQ(SplitText(",", "", "a,'b,c", items), 2);
    EXPECT_EQ(items, (Items{"a", "'b,c"}));
}

TEST(TextHelpers, ReplaceAll) {
    // Matches are taken left to right without overlap: in aaa the first aa becomes b and the last
    // a is left, giving ba.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("hello", "xyz", "q"), "hello");
    EXPECT_EQ(ReplaceAll("#A#-#A#", "#A#", "班级"), "班级-班级");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("Aa", "a", ""), "A");  // case-sensitive
    std::string text = "x#y#";
    // Scanning resumes after each inserted text, so doubling # does not run over its own output.
    ReplaceAllInPlace(text, "#", "##");
    EXPECT_EQ(text, "x##y##");
}

TEST(TextHelpers, CutHead) {
    std::string source = "2024-03-05 08:00", head;
    // The third argument chooses whether source keeps only the text after the delimiter. The last
    // one makes the match case-sensitive, so xYZ finds Xyz only when it is false.
    CutHead(source, " ", true, head, true);
    EXPECT_EQ(head, "2024-03-05");
    EXPECT_EQ(source, "08:00");

    source = "3`1`2";
    CutHead(source, "`", false, head, true);
    EXPECT_EQ(head, "3");
    EXPECT_EQ(source, "3`1`2");

    source = "no delimiter";
    // Without a delimiter, the whole text is the head and source is emptied.
    CutHead(source, "`", true, head, true);
    EXPECT_EQ(head, "no delimiter");
    EXPECT_EQ(source, "");

    source = "abcXyzdef";
    CutHead(source, "xYZ", true, head, false);
    EXPECT_EQ(head, "abc");
    EXPECT_EQ(source, "def");
    source = "abcXyzdef";
    CutHead(source, "xYZ", true, head, true);
    EXPECT_EQ(head, "abcXyzdef");
}

TEST(TextHelpers, EscapingForSqlHtmlAndScripts) {
    EXPECT_EQ(QuoteSql("say \"hi\""), "say \"\"hi\"\"");
    EXPECT_EQ(QuoteSql("plain"), "plain");
    // Only a CR LF pair becomes <br>; the lone LF is left as it is.
    EXPECT_EQ(EscapeHtmlText("a \"b\"\r\nc\nd"), "a \\\"b\\\"<br>c\nd");
    EXPECT_EQ(EscapeJsonText("line1<BR>line2<br>x<Br>\"q\""), "line1\\nline2\\nx\\n\\\"q\\\"");
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & 'Jerry'</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
}

TEST(TextHelpers, JsonStringContentParsesAsJson) {
    const std::string samples[] = {
        "plain",
        "quote \" and backslash \\ here",
        "tab\tcr\rlf\nbell\x07 nul-free",
        "上行<BR>下行<br>第三行",
        "C:\\path\\\"file\"",
        "<script>alert('x')</script> & </b>",
    };
    for (const auto& sample : samples) {
        const std::string json = "\"" + JsonStringContent(sample) + "\"";
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(json)) << json;
        // The parsed value must equal the sample with every spelling of <br> turned into a
        // newline, so quotes, backslashes and control characters survive the round trip.
        std::string expected = ReplaceAll(ReplaceAll(ReplaceAll(sample, "<BR>", "\n"), "<br>", "\n"), "<Br>", "\n");
        EXPECT_EQ(parsed.get<std::string>(), expected);
    }
}

TEST(TextHelpers, JsonTextNeverHoldsMarkup) {
    // Ordinary names come out as before; the characters that open markup become \u escapes.
    EXPECT_EQ(JsonStringContent("王老师"), "王老师");
    EXPECT_EQ(JsonStringContent("a<b>&c<br>d"), "a\\u003cb\\u003e\\u0026c\\nd");
    EXPECT_EQ(EscapeJsonText("a<b>&c<BR>\"d\""), "a\\u003cb\\u003e\\u0026c\\n\\\"d\\\"");
    for (const std::string& text : {JsonStringContent("</script><img src=x onerror=1>&amp;"),
                                    EscapeJsonText("</script><img src=x onerror=1>&amp;")})
        EXPECT_EQ(text.find_first_of("<>&"), std::string::npos) << text;
}

TEST(TextHelpers, MasksAndDeletingFiles) {
    EXPECT_TRUE(MatchesMask("12.jpg", "12.*"));
    EXPECT_TRUE(MatchesMask("12.JPG", "12.*"));
    EXPECT_TRUE(MatchesMask("12", "12.*"));
    EXPECT_FALSE(MatchesMask("123.jpg", "12.*"));
    EXPECT_TRUE(MatchesMask("班级.doc", "??.doc"));
    EXPECT_TRUE(MatchesMask("a.b.c", "*.c"));
    EXPECT_FALSE(MatchesMask("abc", "a?"));

    test::TTempDir dir;
    for (const char* name : {"12.jpg", "12.doc", "123.jpg", "2.jpg"}) test::WriteFile(dir / name, "x");
    fs::create_directories(dir / "12.dir");
    DeleteFilesByMask(dir.Path().string(), "12.*");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.Path())) left.insert(entry.path().filename().string());
    // 12.dir matches the mask but is a folder, so only regular files are deleted.
    EXPECT_EQ(left, (std::set<std::string>{"123.jpg", "2.jpg", "12.dir"}));
    DeleteFilesByMask((dir / "missing").string(), "*");  // nothing to do, no error
}

TEST(TextHelpers, NewGuidText) {
    const std::string a = NewGuidText(), b = NewGuidText();
    // 32 upper-case hex digits, with no braces or hyphens.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(a, b);
}

// FloatToText gives the shortest text that reads back as the same double, so 0.1 + 0.2 shows all
// its digits. FormatHundredths rounds to two places and drops trailing zeros, so 99.996 becomes
// 100 and -0.001 becomes 0 with no sign.
TEST(TextHelpers, NumberTexts) {
    const struct {
        double value;
        const char* shortest;
        const char* hundredths;
    } cases[] = {
        {9.0, "9", "9"},        {8.5, "8.5", "8.5"},     {17.5, "17.5", "17.5"},
        {0.0, "0", "0"},        {-3.0, "-3", "-3"},      {8.333, "8.333", "8.33"},
        {2.005, "2.005", "2.01"}, {0.1 + 0.2, "0.30000000000000004", "0.3"},
        {99.996, "99.996", "100"}, {-0.001, "-0.001", "0"}, {-2.345, "-2.345", "-2.35"},
        {0.005, "0.005", "0.01"}, {1234567.891, "1234567.891", "1234567.89"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToText(c.value), c.shortest) << c.value;
        EXPECT_EQ(FormatHundredths(c.value), c.hundredths) << c.value;
    }
    EXPECT_EQ(FormatHundredths(25.0 / 3.0), "8.33");
    // Exponent form only outside the everyday range.
    EXPECT_EQ(FloatToText(1e6), "1000000");
    EXPECT_EQ(FloatToText(1e20), "1e+20");
    // Small values switch to exponent form with a two-digit exponent.
    EXPECT_EQ(FloatToText(0.00001), "1e-05");
}

TEST(TextHelpers, WordLists) {
    ASSERT_EQ(SqlKeywords.size(), 13u);
    EXPECT_EQ(SqlKeywords.front(), "and");
    EXPECT_EQ(SqlKeywords.back(), "declare");
    ASSERT_EQ(ReservedWords.size(), 44u);
    EXPECT_EQ(ReservedWords[0], "~");
    EXPECT_EQ(ReservedWords[15], "`");
    EXPECT_EQ(ReservedWords[20], "\\");
    EXPECT_EQ(ReservedWords[27], "'");
    // Entries 0 to 27 are single punctuation marks. Entries 29 to 41 are 13 words, as many as
    // SqlKeywords has, with its same first and last word.
    EXPECT_EQ(ReservedWords[28], "admin");
    EXPECT_EQ(ReservedWords[29], "and");
    EXPECT_EQ(ReservedWords[41], "declare");
    EXPECT_EQ(ReservedWords[42], "管理员");
    EXPECT_EQ(ReservedWords[43], "匿名");
}
