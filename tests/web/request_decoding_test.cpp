// Request input: parameter lookup, form and query decoding, the body cap, route names and the
// screening of sign-in names.
#include <gtest/gtest.h>

#include <sstream>

#include "base/encoding.h"
#include "web/request_decoder.h"
#include "web/request_params.h"
#include "web/router.h"

namespace orvanta {
namespace {

// Pairs are kept in insertion order with their names as given, and lookup ignores letter case.
TEST(RequestParams, NamesMatchWithoutLetterCase) {
    TRequestParams params;
    params.Add("CategoryID", "7");
    params.Add("seed", "0.5");
    params.Add("categoryid", "9");
    params.Add("Period", "x");
    // Value gives the first match, "7", not the later "9".
    EXPECT_EQ(params.Value("CATEGORYID"), "7");
    EXPECT_EQ(params.Values("categoryID"), (std::vector<std::string>{"7", "9"}));
    EXPECT_EQ(params.IntValue("categoryid"), 7);
    // IntValue falls back to the default when the value is not a number.
    EXPECT_EQ(params.IntValue("Period", -1), -1);
    EXPECT_EQ(params.IntValue("missing", 3), 3);
    // An absent name gives nullptr from Find but an empty string from Value.
    EXPECT_EQ(params.Find("missing"), nullptr);
    EXPECT_EQ(params.Value("missing"), "");
    EXPECT_TRUE(params.Has("SEED"));
    // Count counts pairs, not distinct names: CategoryID and categoryid are one name but two
    // pairs.
    EXPECT_EQ(params.Count(), 4u);
}

TEST(RequestDecoding, FormPairsDecodeEveryEncodingTheClientsUse) {
    // The expected value is UTF-8, so the decoder has to turn these GBK bytes, sent as uppercase
    // %XX escapes, into UTF-8.
    const std::string gbkName = Utf8ToGbk("张三");
    std::string gbkEscaped;
    for (unsigned char c : gbkName) {
        char hex[4];
        // Four chars hold '%', two hex digits and the terminator.
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        gbkEscaped += hex;
    }
    struct TCase {
        std::string Encoded;
        std::string Name, Value;
    } cases[] = {
        {"a=%u5F20%u4E09", "a", "张三"},                 // escape() of characters outside Latin-1
        {"a=%E5%BC%A0%E4%B8%89", "a", "张三"},           // UTF-8 percent escapes
        {"a=" + gbkEscaped, "a", "张三"},                // a plain form post of a GB2312 page
        {"a=x+y%2B1", "a", "x y+1"},                     // '+' is a blank, %2B a plus
        {"a=%2B86%20138%u5F20", "a", "+86 138张"},       // the client script's escape() with '+' as %2B
        {"%u540D=v", "名", "v"},                         // names are decoded too
        {"flag", "flag", ""},                            // a piece without "=" is a name
        {"a=1=2", "a", "1=2"},
    };
    for (const auto& c : cases) {
        TRequestParams params;
        DecodeFormPairs(c.Encoded, params);
        // ASSERT stops a case that split into the wrong number of pairs before Items()[0] is read.
        ASSERT_EQ(params.Count(), 1u) << c.Encoded;
        EXPECT_EQ(params.Items()[0].first, c.Name) << c.Encoded;
        EXPECT_EQ(params.Items()[0].second, c.Value) << c.Encoded;
    }
}

TEST(RequestDecoding, KeepsOrderSkipsEmptyPiecesAndTakesHundredsOfFields) {
    TRequestParams params;
    // Leading, doubled and trailing '&' produce no pairs.
    DecodeFormPairs("&a=1&&b=2&", params);
    ASSERT_EQ(params.Count(), 2u);
    EXPECT_EQ(params.Items()[1], std::make_pair(std::string("b"), std::string("2")));

    std::string body = "seed=1";
    // Seed plus 500 score fields makes 501 pairs; field 499 holds 499 % 10, which is 9.
    for (int i = 0; i < 500; ++i) body += "&txtClassScore-" + std::to_string(i) + "=" + std::to_string(i % 10);
    TRequestParams many;
    DecodeFormPairs(body, many);
    ASSERT_EQ(many.Count(), 501u);
    EXPECT_EQ(many.Value("txtClassScore-499"), "9");
}

// The path is percent-decoded and the query kept raw. A fragment is dropped. An absolute-form
// target keeps only its path, and one with no path gives an empty path.
TEST(RequestDecoding, TargetSplitsIntoDecodedPathAndRawQuery) {
    struct TCase {
        std::string Target, Path, Query;
    } cases[] = {
        {"/Default.htm?x=1", "/Default.htm", "x=1"},
        {"/", "/", ""},
        {"/%2e%2e/Config.ini", "/../Config.ini", ""},
        {"/a%20b.gif#frag", "/a b.gif", ""},
        {"/a+b?q=%u4E00", "/a+b", "q=%u4E00"},  // '+' stays in a path
        {"http://127.0.0.1:8080", "", ""},
        {"http://127.0.0.1:8080/About.htm?y", "/About.htm", "y"},
    };
    for (const auto& c : cases) {
        TRequestTarget target = SplitRequestTarget(c.Target);
        EXPECT_EQ(target.Path, c.Path) << c.Target;
        EXPECT_EQ(target.Query, c.Query) << c.Target;
    }
}

TEST(RequestDecoding, FormContentTypes) {
    EXPECT_TRUE(IsFormContentType("application/x-www-form-urlencoded"));
    // Letter case and parameters after ';' are ignored.
    EXPECT_TRUE(IsFormContentType("Application/X-WWW-Form-Urlencoded; charset=UTF-8"));
    // An empty content type counts as a form.
    EXPECT_TRUE(IsFormContentType(""));
    EXPECT_FALSE(IsFormContentType("multipart/form-data; boundary=x"));
    EXPECT_FALSE(IsFormContentType("application/json"));
}

// ReadLimitedBody takes the stream, the declared length, the cap and the output string.
TEST(RequestDecoding, BodyIsCappedByDeclaredLengthAndByData) {
    std::string body;
    std::istringstream small("abc");
    EXPECT_EQ(ReadLimitedBody(small, 3, 10, body), TBodyReadResult::Ok);
    EXPECT_EQ(body, "abc");

    std::istringstream declaredTooLarge("abc");
    // A declared length above the cap is refused before anything is read.
    EXPECT_EQ(ReadLimitedBody(declaredTooLarge, 11, 10, body), TBodyReadResult::TooLarge);

    std::istringstream exact(std::string(10, 'x'));
    // A length of -1 means unknown: the stream is read to its end, and exactly the cap, 10 bytes,
    // still passes.
    EXPECT_EQ(ReadLimitedBody(exact, -1, 10, body), TBodyReadResult::Ok);
    EXPECT_EQ(body.size(), 10u);

    std::istringstream chunkedTooLarge(std::string(11, 'x'));
    // Eleven bytes of unknown length is one over the cap of 10 and is refused.
    EXPECT_EQ(ReadLimitedBody(chunkedTooLarge, -1, 10, body), TBodyReadResult::TooLarge);
}

// Each case checks these rules: one leading '/' or '\' is cut, the empty name becomes default.htm,
// and ASCII letters are lowercased while other characters stay. "//x" loses only one slash.
TEST(Routing, RouteNames) {
    struct TCase {
        std::string Path, Route;
    } cases[] = {
        {"", "default.htm"},
        {"/", "default.htm"},
        {"\\", "default.htm"},
        {"/App_Mark", "app_mark"},
        {"/APP_MARK", "app_mark"},
        {"/Template/Default/INC", "template/default/inc"},
        {"/班级.HTM", "班级.htm"},
        {"//x", "/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(RouteName(c.Path), c.Route) << c.Path;
}

// Reserved SQL words are refused only as whole words, in any letter case. "selection" and
// "updater2" pass. A word still counts when it is bounded by a blank, '.', '-' or a non-ASCII
// character. Quote, ';', '<' and '=' are refused; '.', '_' and '-' are allowed. The empty name is
// not refused here.
TEST(Routing, SignInNamesAreScreenedForReservedCharactersAndWholeSqlWords) {
    struct TCase {
        std::string Name;
        bool Refused;
    } cases[] = {
        {"teacher", false},   {"王老师", false},      {"selection", false}, {"updater2", false},
        {"select", true},     {"SeLeCt", true},       {"a and b", true},    {"张declare", true},
        {"o'brien", true},    {"x;drop", true},       {"a<b", true},        {"1=1", true},
        {"admin", false},     {"", false},
        // The three characters user names may hold.
        {"zhang.san", false}, {"li_ming-2", false},   {"a.select", true},   {"x-delete", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRefusedUserName(c.Name), c.Refused) << c.Name;
}

TEST(Routing, NotFoundBodyEscapesThePath) {
    // Every '<', '>', '"' and '&' in the path must come back as an entity, and no raw tag may be
    // left.
    std::string body = NotFoundBody("/<script>\"a\"&b</script>");
    EXPECT_NE(body.find("“/&lt;script&gt;&quot;a&quot;&amp;b&lt;/script&gt;”"), std::string::npos);
    EXPECT_EQ(body.find("<script>"), std::string::npos);
    // A plain path appears unchanged inside the fixed page text.
    EXPECT_EQ(NotFoundBody("/x.png"),
              "<table width=100% height=100%><tr><td align=center valign=middle><table><tr><td><H1>HTTP 404 - "
              "未找到文件</H1>您要查看的网页文件“/x.png”可能已被删除、名称已被更改，或者暂时不可用。</td></tr></table>"
              "<br><br><br><br></td></tr></table>");
}

TEST(Routing, ContentTypesByExtension) {
    // Extensions match without letter case, whatever directory comes first.
    EXPECT_EQ(ContentTypeForFile("a/B.GIF"), "image/gif");
    EXPECT_EQ(ContentTypeForFile("style.css"), "text/css");
    EXPECT_EQ(ContentTypeForFile("x.jpeg"), "image/jpeg");
    // The file named inc is served as GB2312 JavaScript, while another name without an extension,
    // as in the next line, falls back to octet-stream.
    EXPECT_EQ(ContentTypeForFile("Template/Default/inc"), "application/javascript;charset=GB2312");
    EXPECT_EQ(ContentTypeForFile("notes"), "application/octet-stream");
    EXPECT_EQ(ContentTypeForFile("m/app.js"), "application/javascript");
    // .js and .mjs map to different types.
    EXPECT_EQ(ContentTypeForFile("m/lib.mjs"), "text/javascript");
    EXPECT_EQ(ContentTypeForFile("m/manifest.webmanifest"), "application/manifest+json");
    EXPECT_EQ(ContentTypeForFile("m/data.json"), "application/json");
    EXPECT_EQ(ContentTypeForFile("m/icon-512.png"), "image/png");
}

}  // namespace
}  // namespace orvanta
