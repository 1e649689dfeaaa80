// The client script file: what WriteClientScript puts on disk and how ClearClientScript empties it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>

#include "base/encoding.h"
#include "test_support.h"
#include "web/client_script.h"

namespace orvanta {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// Builds Web/Template/Default under the app root. WriteClientScript throws when that folder is
// missing, so every test that expects a successful write calls this first.
std::filesystem::path MakeScriptFolder(const TTempDir& app) {
    const auto folder = app.Path() / "Web" / "Template" / "Default";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(ClientScript, WritesGbkWithCrLfAfterEveryLine) {
    TTempDir app;
    MakeScriptFolder(app);
    WriteClientScript(app.Path());

    const std::string bytes = ReadFile(ClientScriptFile(app.Path()));
    ASSERT_FALSE(bytes.empty());
    // This guard keeps the substr below in range. For a one-byte file, size()-2 would wrap around
    // to a huge offset.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line ends with CR LF too";
    // Every LF must follow a CR and every CR must precede an LF. A file with mixed endings, or a
    // stray CR, fails at the first offending byte offset.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at byte " << i;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at byte " << i;
        }
    }
    // GBK, not UTF-8: the Chinese messages are there in their GBK bytes.
    EXPECT_FALSE(IsValidUtf8(bytes));
    // The needle comes from Utf8ToGbk at run time, so this check moves with the converter. The
    // literal bytes on the next line stay fixed whatever the converter does.
    EXPECT_NE(bytes.find(Utf8ToGbk("评分成功！")), std::string::npos);
    EXPECT_NE(bytes.find("\xC6\xC0\xB7\xD6\xB3\xC9\xB9\xA6"), std::string::npos) << "评分成功 in GBK";

    // Converting back and dropping every CR must give exactly ClientScriptText. This proves only
    // the encoding and the line endings change on disk. It relies on the script text holding no CR
    // of its own, which the next test asserts.
    std::string asUtf8 = GbkToUtf8(bytes);
    std::string withoutCr;
    for (char c : asUtf8) if (c != '\r') withoutCr += c;
    EXPECT_EQ(withoutCr, ClientScriptText());
}

TEST(ClientScript, HasItsSectionsAndFunctions) {
    // ClientScriptText is the in-memory UTF-8 script with bare LF endings, so these checks need no
    // disk.
    const std::string& script = ClientScriptText();
    for (const char* section : {"Global", "Default", "Login", "Register", "UserInfo", "ClassMark"}) {
        // A banner is a '//' line of one or more '=', then '//Name', then another such line, each
        // ending in a bare LF. For example "//====\n//Login\n//====\n" matches.
        const std::regex banner("//=+\\n//" + std::string(section) + "\\n//=+\\n");
        EXPECT_TRUE(std::regex_search(script, banner)) << "banner of section " << section;
    }
    for (const char* name :
         {"createXMLHTTP", "MM_preloadImages", "MM_swapImgRestore", "MM_findObj", "MM_swapImage",
          "getTodayDate", "trim", "checkDate", "isIE", "ShowMessage", "SetTabs", "Preview", "isValidDate",
          "isValidDateRange", "validate_checkbox", "LoadHomePage", "CheckLoadHomePage", "PrevWeek", "NextWeek",
          "LoadHomePageReport", "CheckLoadHomePageReport", "selectReportSchoolWeek", "LoadClassMarkPage",
          "CheckLoadClassMarkPage", "PostClassMark", "CheckPostClassMark", "OpenScoreDetailDiv",
          "CheckLoginInput", "Login", "CheckLogin", "checkRegisterInput", "UserRegister", "CheckUserRegister",
          "checkUserInfoInput", "UserInfo", "CheckUserInfo"}) {
        // Searching for "function Name(" rather than the bare name stops a call site or a longer
        // name from passing. For example, "function CheckLogin(" does not satisfy the check for
        // Login.
        EXPECT_NE(script.find("function " + std::string(name) + "("), std::string::npos) << name;
    }
    // Routes are searched with their quotes, so a bare word inside an identifier does not count.
    // For example, PostClassMark inside CheckPostClassMark is not a match.
    for (const char* route : {"\"Get_HomePage\"", "\"Get_HomePage_Report\"", "\"Get_ClassMarkPage\"",
                              "\"PostClassMark\"", "\"/AuthorizeUser\"", "\"/UserRegister\"", "\"/UserInfo\""}) {
        EXPECT_NE(script.find(route), std::string::npos) << route;
    }
    EXPECT_EQ(script.find('\r'), std::string::npos);
    // The text ends in LF, which becomes the final CR LF that the first test requires.
    EXPECT_EQ(script.back(), '\n');
}

TEST(ClientScript, WriteReplacesEarlierContentAndClearEmptiesIt) {
    TTempDir app;
    const auto folder = MakeScriptFolder(app);
    // A 200000-byte file of 'x' is left in place first. An append, or an overwrite of only the
    // start, would leave a long run of 'x' behind the script.
    WriteFile(folder / "inc", std::string(200000, 'x'));
    WriteClientScript(app.Path());
    const std::string written = ReadFile(folder / "inc");
    // 'x' plus fifty more is a 51-character run of 'x', and none may survive the write.
    EXPECT_EQ(written.find('x' + std::string(50, 'x')), std::string::npos);
    // rfind with position 0 is a starts-with test, so the file must open with a banner rather than
    // leftover bytes.
    EXPECT_EQ(written.rfind("//====", 0), 0u);

    // Clearing truncates the file to zero bytes instead of deleting it, as the next two assertions
    // require.
    ClearClientScript(app.Path());
    ASSERT_TRUE(std::filesystem::exists(folder / "inc"));
    EXPECT_EQ(std::filesystem::file_size(folder / "inc"), 0u);

    // A write after a clear must reproduce the first result byte for byte.
    WriteClientScript(app.Path());
    EXPECT_EQ(ReadFile(folder / "inc"), written) << "a start after a stop writes the script again";
}

TEST(ClientScript, MissingFolderRaisesOnWriteOnly) {
    TTempDir app;
    // Only Web exists, so Template/Default is missing. The write must throw a runtime_error whose
    // message names the Default folder.
    std::filesystem::create_directories(app.Path() / "Web");
    try {
        WriteClientScript(app.Path());
        FAIL() << "no error for a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Default"), std::string::npos) << e.what();
    }
    // The failed write leaves no file behind. Clearing afterwards must not throw, and must not
    // create the missing folders either.
    EXPECT_FALSE(std::filesystem::exists(ClientScriptFile(app.Path())));
    EXPECT_NO_THROW(ClearClientScript(app.Path()));
    EXPECT_FALSE(std::filesystem::exists(app.Path() / "Web" / "Template"));
}

TEST(ClientScript, UnwritableFileRaises) {
    TTempDir app;
    const auto folder = MakeScriptFolder(app);
    std::filesystem::create_directory(folder / "inc");  // a folder where the file belongs cannot be opened
    // Failing to open the target is reported as runtime_error, yet clearing the same path still
    // throws nothing.
    EXPECT_THROW(WriteClientScript(app.Path()), std::runtime_error);
    EXPECT_NO_THROW(ClearClientScript(app.Path()));
}

// The exact bytes of the script. An editor that re-saves src/web/assets/client_script.js with CR LF, a
// byte-order mark or another encoding changes them without changing how the script reads. The written
// file is pinned too: it is what browsers get, after the GBK and CR LF conversion. After a deliberate
// edit of the script, put the new sizes and fingerprints here.
TEST(ClientScript, TextAndWrittenFileArePinnedByteForByte) {
    const std::string& script = ClientScriptText();
    // A byte-order mark would put bytes ahead of the first '/', so the starts-with test fails.
    EXPECT_EQ(script.rfind("//============================================================\n//Global\n", 0), 0u)
        << "no byte-order mark or other bytes before the first banner";
    EXPECT_TRUE(IsValidUtf8(script));
    // 25142 bytes of UTF-8 become 25467 bytes on disk. That is the net of one CR added per line
    // and the bytes GBK saves on multi-byte characters, so the two sizes move separately after an
    // edit.
    EXPECT_EQ(script.size(), 25142u);
    EXPECT_EQ(test::Sha256Hex(script), "f78e48c6fc2c87d949f9ed60e7c6ac9f548e63b15ca5f4e83256e12382ee1aba");

    TTempDir app;
    MakeScriptFolder(app);
    WriteClientScript(app.Path());
    const std::string bytes = ReadFile(ClientScriptFile(app.Path()));
    EXPECT_EQ(bytes.size(), 25467u);
    EXPECT_EQ(test::Sha256Hex(bytes), "0a766d4d8900a531dc80af4e19a8eecbf3ef318388bc37fd669310b0311128f0");
}

}  // namespace
}  // namespace orvanta
