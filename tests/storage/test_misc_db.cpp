/*
 * Tests the Misc database and the six HTML pages it is seeded with. CreateSchema writes one
 * version row and the pages in kSeedOrder, ReadPage returns a stored page text or empty text, a
 * failing schema batch is logged and its first error raised, and a key encrypts the file.
 * MiscDbTest gives each test a fresh temporary folder, a program log in its Log subfolder and the
 * path Misc.db; Open makes a new connection on each call, so a test can close the file and reopen
 * it. The second half reads each page text with the strict ParseHtml into TTag lists, and the
 * parameterized suites check every page's frame, ids, overlays, linked files and hover pictures
 * against PageShapes.
 */
#include "storage/misc_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/program_log.h"
#include "test_support.h"

namespace fs = std::filesystem;
using orvanta::DefaultPages;
using orvanta::TDBMisc;
using orvanta::TDefaultPage;
using orvanta::TLogFile;
using orvanta::test::ReadFile;
using orvanta::test::TTempDir;

namespace {

// The order in which CreateSchema inserts the pages, and so their WebPageID order; the seed test
// and the DefaultPages test both compare against it.
const std::vector<std::string> kSeedOrder = {"Default.htm", "Login.htm",  "Register.htm",
                                             "UserInfo.htm", "About.htm", "ClassMark.htm"};

// Looks up the expected text by exact file name in DefaultPages(). An unknown name throws
// runtime_error, so a mistyped name fails the test instead of comparing against an empty text.
const std::string& PageText(const std::string& fileName) {
    for (const TDefaultPage& page : DefaultPages()) {
        if (page.FileName == fileName) return page.Content;
    }
    throw std::runtime_error("no default page " + fileName);
}

// Members are built in declaration order: Log is created in Dir/Log and File is Dir/Misc.db, so
// Dir must stay declared first.
class MiscDbTest : public ::testing::Test {
protected:
    // The default empty key opens the file without encryption, as
    // TheFileIsEncryptedExactlyWhenAKeyIsGiven shows.
    std::unique_ptr<TDBMisc> Open(const std::string& key = {}) {
        return std::make_unique<TDBMisc>(File.string(), key, &Log);
    }

    TTempDir Dir;
    TLogFile Log{Dir / "Log", "orvanta"};
    fs::path File = Dir / "Misc.db";
};

// ---------------------------------------------------------------------------------------------------
// Schema, seed rows and the page read
// ---------------------------------------------------------------------------------------------------

TEST_F(MiscDbTest, CreateSchemaSeedsOneVersionRowAndTheSixPagesInOrder) {
    auto db = Open();
    db->CreateSchema();
    auto& connection = db->Connection();

    // The version table must hold exactly one row naming this database Misc at version 1.0.
    auto version = connection.Query("select Name,MainVersion,SubVersion,RegCode,UpdateDate from DBVersion;");
    ASSERT_EQ(version->RowCount(), 1);
    EXPECT_EQ(version->Text("Name"), "Misc");
    EXPECT_EQ(version->Integer("MainVersion"), 1);
    EXPECT_EQ(version->Integer("SubVersion"), 0);
    // RegCode is left NULL by the seed.
    EXPECT_TRUE(version->IsNull(version->ColumnIndex("RegCode")));
    // UpdateDate is stamped with the local time as a Julian day when the schema is made; the
    // tolerance of 1.0/24 day allows one hour between the seed and this query.
    const double now = connection.QueryFloat("select julianday(datetime(\"now\",\"localtime\"));");
    EXPECT_NEAR(version->Float("UpdateDate"), now, 1.0 / 24);

    // Every page carries the same fixed creation date. SQLite computes the expected value the same
    // way, so the comparison can be exact.
    const double pageDate = connection.QueryFloat("select julianday(date(\"2018-03-12\",\"localtime\"));");
    // Ordering by WebPageID makes the row order the insert order.
    auto pages = connection.Query("select TemplateName,Filename,Content,CreateDate from WebPage order by WebPageID;");
    ASSERT_EQ(pages->RowCount(), 6);
    // Walks the cursor once per expected name; the AtEnd guard stops a short result before it
    // reads past the last row.
    for (const std::string& expected : kSeedOrder) {
        ASSERT_FALSE(pages->AtEnd());
        EXPECT_EQ(pages->Text("TemplateName"), "Default");
        EXPECT_EQ(pages->Text("Filename"), expected);
        EXPECT_EQ(pages->Text("Content"), PageText(expected)) << expected;
        EXPECT_DOUBLE_EQ(pages->Float("CreateDate"), pageDate) << expected;
        pages->MoveNext();
    }
}

// Keeps the seed order and the DefaultPages order the same, so the row-by-row comparison above
// stays meaningful.
TEST_F(MiscDbTest, DefaultPagesAreListedInSeedOrder) {
    ASSERT_EQ(DefaultPages().size(), kSeedOrder.size());
    for (size_t i = 0; i < kSeedOrder.size(); ++i) EXPECT_EQ(DefaultPages()[i].FileName, kSeedOrder[i]);
}

// The exact bytes a new Misc.db is seeded with. An editor that re-saves a template in
// src/storage/assets/ with CR LF, a byte-order mark or another encoding changes them without changing
// how the page reads. After a deliberate edit of a template, put its new size and fingerprint here.
TEST(DefaultPageBytes, ArePinnedPageByPage) {
    // Pins one page by its byte count and its lowercase SHA-256 hex digest.
    struct TPin {
        std::string FileName;
        size_t Size;
        std::string Sha256;
    };
    const std::vector<TPin> pins = {
        {"Default.htm", 2324, "4d7eb1d1e74507d5e466332aa70f2af0b1afbd5d5f09c7263bfb79ff957f1720"},
        {"Login.htm", 3326, "a8a7a51439f387a7c3e1080068436ac08c92c5f8c3b1a9118fd41d78f437bdc1"},
        {"Register.htm", 7731, "f69dd61a9517f3aa0424b865f33ac3a25b22368cf44ac559fb50f0c80bdf1b3d"},
        {"UserInfo.htm", 7825, "de5fd779857a51b9167dedec4761847434269e282aaaf9a00f929397d528336d"},
        {"About.htm", 5674, "a86914cc63a156ce448844b82454e59fa3c2bbaf8237260be06f8c331579c56f"},
        {"ClassMark.htm", 2551, "1f844b6b8d26f6b716c37c2fae6949c29273d88039728a8f5bb1faba29e561dd"},
    };
    // A page added to DefaultPages without a pin fails here and not silently.
    ASSERT_EQ(pins.size(), DefaultPages().size());
    for (const TPin& pin : pins) {
        SCOPED_TRACE(pin.FileName);
        const std::string& html = PageText(pin.FileName);
        // rfind with a start of 0 returns 0 only when the text begins with the doctype line, so
        // any byte before it fails.
        EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n", 0), 0u)
            << "no byte-order mark or other bytes before the doctype";
        // Guards the substr below, which would go out of range on a text shorter than 8 bytes.
        ASSERT_GE(html.size(), 8u);
        EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
        // A changed size points at added or removed bytes, such as CR before each LF; the digest
        // also catches a same-size change.
        EXPECT_EQ(html.size(), pin.Size);
        EXPECT_EQ(orvanta::test::Sha256Hex(html), pin.Sha256);
    }
}

// The inner block closes the first connection before the second opens, so the reads go through a
// fresh connection on the written file.
TEST_F(MiscDbTest, ReadPageGivesEachStoredTextByteForByte) {
    {
        auto db = Open();
        db->CreateSchema();
    }
    // A second connection reads what the first one wrote, as the next program start does.
    auto db = Open();
    for (const TDefaultPage& page : DefaultPages()) {
        SCOPED_TRACE(page.FileName);
        // A double quote in every page makes sure the stored text survives the quoting of the
        // insert statement.
        ASSERT_NE(page.Content.find('"'), std::string::npos);  // the doubling in the insert is exercised
        const std::string stored = db->ReadPage(page.FileName);
        // Checking the size first makes a truncated or padded read show up as a length difference.
        EXPECT_EQ(stored.size(), page.Content.size());
        EXPECT_TRUE(stored == page.Content);
    }
}

// A second CreateSchema must leave exactly the seed: one version row, the six pages, ids starting
// at 1 again, and no trace of the X.htm row.
TEST_F(MiscDbTest, CreateSchemaOnAFilledFileStartsOver) {
    auto db = Open();
    db->CreateSchema();
    db->Connection().Execute("insert into WebPage(TemplateName,Filename,Content,CreateDate) values(\"Default\",\"X.htm\",\"x\",0);");
    db->CreateSchema();
    EXPECT_EQ(db->Connection().QueryInt64("select count(*) from DBVersion;"), 1);
    EXPECT_EQ(db->Connection().QueryInt64("select count(*) from WebPage;"), 6);
    EXPECT_EQ(db->Connection().QueryInt64("select min(WebPageID) from WebPage;"), 1);
}

// A view named DBVersion makes the drop of the version table fail and the seed insert fail as
// well. CreateSchema must log both messages, still run the seed, throw the first error, and leave
// no transaction open.
TEST_F(MiscDbTest, AFailedSchemaBatchIsLoggedTheSeedStillRunsAndTheFirstErrorRaises) {
    auto db = Open();
    // A view where the version table belongs: dropping it as a table fails, so does the seed insert.
    db->Connection().Execute("create view DBVersion as select 1 as Name;");
    try {
        db->CreateSchema();
        ADD_FAILURE() << "CreateSchema did not raise";
    } catch (const orvanta::ESQLite3& error) {
        // The error text has the form "SQLite3 Error <code> - <message>"; code 1 here.
        EXPECT_EQ(std::string(error.what()), "SQLite3 Error 1 - use DROP VIEW to delete view DBVersion");
    }
    // The log file name is not fixed, so the first entry of the Log folder is read; this expects
    // exactly one log file there.
    const std::string log = orvanta::test::ReadFile(Dir / "Log" / fs::directory_iterator(Dir / "Log")->path().filename());
    EXPECT_NE(log.find("use DROP VIEW to delete view DBVersion"), std::string::npos);
    EXPECT_NE(log.find("cannot modify DBVersion because it is a view"), std::string::npos);
    // After the failure the connection must be out of any transaction, so later statements are not
    // caught in a half-finished one.
    EXPECT_FALSE(db->Connection().InTransaction());
}

TEST_F(MiscDbTest, MissingPagesReadAsEmptyText) {
    auto db = Open();
    // No tables yet: the read fails inside, is logged, and yields an empty text.
    EXPECT_EQ(db->ReadPage("Default.htm"), "");

    db->CreateSchema();
    db->Connection().Execute("delete from WebPage where Filename=\"ClassMark.htm\";");
    // A deleted page and a name that was never stored both read as empty text.
    EXPECT_EQ(db->ReadPage("ClassMark.htm"), "");
    EXPECT_EQ(db->ReadPage("Nothing.htm"), "");
    // The other pages are still read in full after one row is deleted.
    EXPECT_EQ(db->ReadPage("Default.htm"), PageText("Default.htm"));

    // Only the Default template is read, and a NULL content is an empty page.
    db->Connection().Execute("update WebPage set TemplateName=\"Other\" where Filename=\"Login.htm\";");
    EXPECT_EQ(db->ReadPage("Login.htm"), "");
    db->Connection().Execute("update WebPage set Content=NULL where Filename=\"About.htm\";");
    EXPECT_EQ(db->ReadPage("About.htm"), "");
}

// With two rows for Login.htm the seeded row, inserted earlier, is read. Once that row is deleted
// the added row is read. A duplicate name therefore gives the first match and no error.
TEST_F(MiscDbTest, OfTwoRowsWithTheSameNameTheFirstIsRead) {
    auto db = Open();
    db->CreateSchema();
    db->Connection().Execute(
        "insert into WebPage(TemplateName,Filename,Content,CreateDate) values(\"Default\",\"Login.htm\",\"second\",0);");
    EXPECT_EQ(db->ReadPage("Login.htm"), PageText("Login.htm"));
    db->Connection().Execute("delete from WebPage where Filename=\"Login.htm\" and Content<>\"second\";");
    EXPECT_EQ(db->ReadPage("Login.htm"), "second");
}

TEST_F(MiscDbTest, TheFileIsEncryptedExactlyWhenAKeyIsGiven) {
    // An unencrypted SQLite file begins with these 16 bytes, the text and a zero byte.
    const std::string plainHeader("SQLite format 3\0", 16);
    struct TCase {
        std::string Key;
        bool Encrypted;
    };
    // Each case rebuilds the file from scratch, checks whether its header is plain, then reopens
    // it with the same key and reads a page back.
    for (const TCase& c : {TCase{"", false}, TCase{"misc secret", true}}) {
        SCOPED_TRACE(c.Key);
        // fs::remove returns false without throwing when the file is absent, as on the first pass.
        fs::remove(File);
        {
            auto db = Open(c.Key);
            db->CreateSchema();
        }
        EXPECT_EQ(ReadFile(File).substr(0, 16) != plainHeader, c.Encrypted);
        auto db = Open(c.Key);
        EXPECT_EQ(db->ReadPage("About.htm"), PageText("About.htm"));
    }
}

// ---------------------------------------------------------------------------------------------------
// The page texts as HTML
// ---------------------------------------------------------------------------------------------------

struct TTag {
    std::string Name;
    std::map<std::string, std::string> Attributes;
    std::string Parent;                     // name of the enclosing element
    std::vector<std::string> AncestorIds;   // ids of all enclosing elements
    // Returns an empty text for a missing attribute, so it cannot tell missing from empty; use Has
    // for that.
    std::string Attr(const std::string& name) const {
        auto found = Attributes.find(name);
        return found == Attributes.end() ? std::string() : found->second;
    }
    // True also for an attribute written bare, without a value.
    bool Has(const std::string& name) const { return Attributes.count(name) != 0; }
};

struct TParsedPage {
    std::vector<TTag> Tags;          // opening tags in document order
    std::vector<std::string> Errors;
    // Returns the first tag with that id, or nullptr. The pointer points into Tags, so it lives
    // only as long as this page.
    const TTag* ById(const std::string& id) const {
        for (const TTag& tag : Tags) {
            if (tag.Attr("id") == id) return &tag;
        }
        return nullptr;
    }
    // Keeps document order, which the radio group checks rely on to match values by index.
    std::vector<const TTag*> ByName(const std::string& name) const {
        std::vector<const TTag*> found;
        for (const TTag& tag : Tags) {
            if (tag.Attr("name") == name) found.push_back(&tag);
        }
        return found;
    }
};

// Casts through unsigned char as std::tolower requires. In the default C locale only ASCII letters
// change, so multibyte text passes through unchanged.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A strict reader of the subset of HTML the templates use: every tag known, every non-void element
// closed in order, every attribute quoted value closed, no attribute twice, tables built of rows of
// cells, nothing but a line end after </html>.
TParsedPage ParseHtml(const std::string& html) {
    // Void tags are recorded but never pushed on the open-element stack, so they need no closing
    // tag.
    static const std::set<std::string> voidTags = {"meta", "link", "img", "input", "br"};
    // Any tag name in neither set is reported as unknown.
    static const std::set<std::string> containerTags = {"html", "head", "title", "script", "body", "table",
                                                        "tr",   "td",   "form",  "div",    "font", "b",
                                                        "label", "textarea", "p", "a", "span"};
    // The content of these elements is skipped up to their closing tag and must hold no '<' at
    // all.
    static const std::set<std::string> rawTextTags = {"title", "script", "textarea"};
    TParsedPage page;
    struct TOpen {
        std::string Name;
        std::string Id;
    };
    // Open elements with their ids, innermost last; it feeds each tag's Parent and AncestorIds.
    std::vector<TOpen> stack;
    size_t pos = 0;
    bool htmlClosed = false;
    // Each message gets the current offset. Errors are collected so one page can report several,
    // while structural ones return at once.
    auto error = [&](const std::string& message) { page.Errors.push_back(message + " at " + std::to_string(pos)); };

    while (pos < html.size()) {
        size_t lt = html.find('<', pos);
        // Once </html> has closed, the rest of the text must be exactly one line end.
        if (htmlClosed) {
            if (html.substr(pos) != "\n") error("text after </html>");
            break;
        }
        // Text after the last '<' ends the scan; text between tags is never checked.
        if (lt == std::string::npos) break;
        // A comment is skipped whole; an unclosed one ends the parse.
        if (html.compare(lt, 4, "<!--") == 0) {
            size_t end = html.find("-->", lt);
            if (end == std::string::npos) return error("unclosed comment"), page;
            pos = end + 3;
            continue;
        }
        // Any other "<!" declaration, the doctype, is allowed only at offset 0.
        if (html.compare(lt, 2, "<!") == 0) {
            if (lt != 0) error("declaration not at the start");
            pos = html.find('>', lt) + 1;
            continue;
        }
        // The tag name is the run of letters and digits after '<' or "</", lowercased, so <TD> and
        // <td> count as the same tag.
        pos = lt + 1;
        const bool closing = pos < html.size() && html[pos] == '/';
        if (closing) ++pos;
        size_t nameEnd = pos;
        while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
        const std::string name = Lower(html.substr(pos, nameEnd - pos));
        pos = nameEnd;
        // A '<' followed by no name, as in text like "a < b", ends the parse.
        if (name.empty()) return error("'<' without a tag name"), page;
        if (!voidTags.count(name) && !containerTags.count(name)) error("unknown tag <" + name + ">");

        TTag tag;
        tag.Name = name;
        // Attributes.
        while (true) {
            while (pos < html.size() && std::isspace(static_cast<unsigned char>(html[pos]))) ++pos;
            // The text ended inside a tag.
            if (pos >= html.size()) return error("unclosed tag <" + name + ">"), page;
            if (html[pos] == '>') {
                ++pos;
                break;
            }
            // An attribute name runs up to whitespace, '=', '>' or a quote.
            size_t attrEnd = pos;
            while (attrEnd < html.size() && !std::isspace(static_cast<unsigned char>(html[attrEnd])) &&
                   html[attrEnd] != '=' && html[attrEnd] != '>' && html[attrEnd] != '"' && html[attrEnd] != '\'')
                ++attrEnd;
            // A quote or '=' where a name should start, e.g. <td "x">, ends the parse.
            if (attrEnd == pos) return error("stray character in <" + name + ">"), page;
            const std::string attr = Lower(html.substr(pos, attrEnd - pos));
            pos = attrEnd;
            std::string value;
            // Without '=' the value stays empty, so a bare attribute such as checked is still
            // stored and found by Has.
            if (html[pos] == '=') {
                ++pos;
                if (html[pos] == '"' || html[pos] == '\'') {
                    const char quote = html[pos];
                    size_t close = html.find(quote, pos + 1);
                    if (close == std::string::npos) return error("unclosed quote in <" + name + ">"), page;
                    value = html.substr(pos + 1, close - pos - 1);
                    // A '<' or line end inside a quoted value usually means a closing quote is
                    // missing further back.
                    if (value.find('<') != std::string::npos || value.find('\n') != std::string::npos)
                        error("suspicious value of " + attr + " in <" + name + ">");
                    pos = close + 1;
                } else {
                    size_t end = pos;
                    while (end < html.size() && !std::isspace(static_cast<unsigned char>(html[end])) && html[end] != '>')
                        ++end;
                    value = html.substr(pos, end - pos);
                    pos = end;
                }
            }
            // emplace keeps the first value of a repeated attribute and reports the repeat.
            if (!tag.Attributes.emplace(attr, value).second) error("attribute " + attr + " twice in <" + name + ">");
        }

        // A closing tag must match the innermost open element; a mismatch ends the parse, because
        // every later Parent would be wrong. Attributes on a closing tag are read and dropped.
        if (closing) {
            if (stack.empty() || stack.back().Name != name) {
                error("</" + name + "> closes " + (stack.empty() ? std::string("nothing") : "<" + stack.back().Name + ">"));
                return page;
            }
            stack.pop_back();
            // Only after this may nothing but the final line end follow.
            if (name == "html") htmlClosed = true;
            continue;
        }

        // AncestorIds are collected outermost first, so back() is the nearest enclosing element
        // that has an id.
        tag.Parent = stack.empty() ? std::string() : stack.back().Name;
        for (const TOpen& open : stack) {
            if (!open.Id.empty()) tag.AncestorIds.push_back(open.Id);
        }
        // Tables must be built strictly as table > tr > td, with no other element between the
        // levels.
        if (name == "td" && tag.Parent != "tr") error("<td> outside <tr>");
        if (name == "tr" && tag.Parent != "table") error("<tr> outside <table>");
        if (name == "table" && (tag.Parent == "table" || tag.Parent == "tr")) error("<table> directly in a table");
        if (tag.Parent == "table" && name != "tr") error("<" + name + "> directly in <table>");
        if (tag.Parent == "tr" && name != "td") error("<" + name + "> directly in <tr>");
        // Only <html> may stand at the top level, and <html> may not stand inside anything.
        if ((name == "html") != tag.Parent.empty()) error("<" + name + "> at the top level");
        // Void tags end here after being recorded.
        page.Tags.push_back(tag);
        if (voidTags.count(name)) continue;
        stack.push_back({name, tag.Attr("id")});
        // Jumps to the closing tag of a raw-text element. Searching in the lowercased copy finds
        // </SCRIPT> as well, and offsets match because lowercasing keeps the length. The closing
        // tag is then handled by the next pass of the loop.
        if (rawTextTags.count(name)) {
            size_t end = Lower(html).find("</" + name, pos);
            if (end == std::string::npos) return error("unclosed <" + name + ">"), page;
            if (html.substr(pos, end - pos).find('<') != std::string::npos) error("markup inside <" + name + ">");
            pos = end;
        }
    }
    // Only the innermost unclosed element is named.
    if (!stack.empty()) error("unclosed <" + stack.back().Name + ">");
    if (!htmlClosed) error("no </html>");
    return page;
}

// Collects the distinct placeholders, each with its # signs, so a placeholder used twice counts
// once.
std::set<std::string> Placeholders(const std::string& html) {
    // Words between two # signs; colours (#CAD9EA;) never match because of the characters that follow.
    static const std::regex placeholder("#[^#\\s\"'<>;:=,()/.]+#");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// The staged default site has the file, looked up without regard to letter case as the site does,
// first in the template folder, then in the Web folder.
bool SiteHasFile(const std::string& reference) {
    // Resolves the path segment by segment, matching each name without regard to ASCII letter case
    // against the folder's entries, so "images/LOGO.GIF" finds Images/Logo.gif. Empty segments
    // from a doubled or trailing slash are skipped, and the last one must name a regular file.
    auto findIn = [](fs::path folder, const std::string& relative) {
        std::string rest = relative;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string segment = rest.substr(0, slash);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
            if (segment.empty()) continue;
            bool found = false;
            if (!fs::is_directory(folder)) return false;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (Lower(entry.path().filename().string()) == Lower(segment)) {
                    folder = entry.path();
                    found = true;
                    break;
                }
            }
            if (!found) return false;
        }
        return fs::is_regular_file(folder);
    };
    // The Template/Default folder is tried before the site root, as the site does.
    const fs::path web = orvanta::test::StagedSiteFolder();
    return findIn(web / "Template" / "Default", reference) || findIn(web, reference);
}

// What one page must look like; each entry becomes one instance of the DefaultPageShape suite.
struct TPageShape {
    std::string FileName;
    std::string Onload;  // empty: no onload
    // Icon file name under /Public/Images/Other/ in the shortcut icon link.
    std::string Icon;
    // BannerBackground and Banner fill the banner cell's background and its picture in the common
    // frame.
    std::string BannerBackground;
    std::string Banner;
    // True when the page must have the loading and message overlays; false when it must have
    // neither.
    bool Overlays;
    // The exact set of placeholders the page may use, no more and no less.
    std::set<std::string> Placeholders;
    // Ids that must be present; others may exist too.
    std::vector<std::string> Ids;
};

// Test names show the page, not the bytes of the parameter.
void PrintTo(const TPageShape& shape, std::ostream* out) { *out << shape.FileName; }

// The placeholders of the frame that every page shares.
const std::set<std::string> kFramePlaceholders = {"#标题#", "#顶部导航#", "#用户信息#"};

// Takes the set by value and adds the frame placeholders to it.
std::set<std::string> FrameAnd(std::set<std::string> more) {
    more.insert(kFramePlaceholders.begin(), kFramePlaceholders.end());
    return more;
}

// The form ids that the registration page and the user information page share; Register.htm adds
// Username.
const std::vector<std::string> kUserFieldIds = {"UserType", "Password", "AgainPassword", "Name", "Sex",
                                                "ID",       "Duty",     "Address",       "Phone", "EMail",
                                                "QQ",       "WX",       "Birthday",      "Photo", "Note",
                                                "IP",       "btnPost",  "btnReset"};

// Returns a copy of ids with more appended.
std::vector<std::string> With(std::vector<std::string> ids, const std::vector<std::string>& more) {
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
}

// Names such as "Top.png" against "top.png" are compared exactly in the frame test, while
// SiteHasFile resolves them without regard to case.
const std::vector<TPageShape>& PageShapes() {
    static const std::vector<TPageShape> shapes = {
        {"Default.htm", "LoadHomePage();", "Logo.ico", "top.png", "Logo.gif", true, kFramePlaceholders,
         {"divContent", "divReport"}},
        {"Login.htm", "", "Logo.ico", "top.png", "Login-Title.gif", true, kFramePlaceholders,
         {"Username", "Password", "btnLogin"}},
        {"Register.htm", "", "Logo.ico", "Top.png", "Register-Title.gif", true, kFramePlaceholders,
         With(kUserFieldIds, {"Username"})},
        {"UserInfo.htm", "", "User.ico", "Top.png", "UserInfo-Title.gif", true,
         FrameAnd({"#教师#", "#学生#", "#管理员#", "#用户名#", "#姓名#", "#男#", "#女#", "#编号#", "#职务#", "#地址#",
                   "#电话#", "#EMail#", "#QQ#", "#WX#", "#出生日期#", "#头像0#", "#头像1#", "#头像2#", "#个人说明#"}),
         kUserFieldIds},
        {"About.htm", "SetTabs(6,6);", "logo.ico", "top.png", "About-Title.gif", false, kFramePlaceholders,
         {"menubar", "menu1", "menu2", "menu3", "menu4", "menu5", "menu6", "content1", "content2", "content3",
          "content4", "content5", "content6"}},
        {"ClassMark.htm", "LoadClassMarkPage()", "Logo.ico", "top.png", "ClassMark-Title.gif", true,
         kFramePlaceholders, {"ClassMarkForm", "divContent", "divBG"}},
    };
    return shapes;
}

class DefaultPageShape : public ::testing::TestWithParam<TPageShape> {};

// A page passes only with LF line ends, no tabs, no parser errors, unique ids, and one html, head,
// title and body each.
TEST_P(DefaultPageShape, IsAWellFormedDocument) {
    const std::string& html = PageText(GetParam().FileName);
    EXPECT_EQ(html.find('\r'), std::string::npos) << "LF line ends only";
    EXPECT_EQ(html.find('\t'), std::string::npos);
    const TParsedPage page = ParseHtml(html);
    for (const std::string& problem : page.Errors) ADD_FAILURE() << problem;

    std::set<std::string> ids;
    for (const TTag& tag : page.Tags) {
        if (!tag.Has("id")) continue;
        EXPECT_TRUE(ids.insert(tag.Attr("id")).second) << "id " << tag.Attr("id") << " twice";
        // Form controls are posted by name and found by id: both the same word (radio groups: the
        // first button; the others add their index).
        if (tag.Has("name") && tag.Attr("type") != "radio") {
            EXPECT_EQ(tag.Attr("name"), tag.Attr("id"));
        }
    }
    for (const char* once : {"html", "head", "title", "body"}) {
        EXPECT_EQ(std::count_if(page.Tags.begin(), page.Tags.end(), [&](const TTag& t) { return t.Name == once; }), 1)
            << once;
    }
}

// Each frame line must appear verbatim, line end included, so even a whitespace change fails. The
// body tag gets an onload attribute only when the shape names one.
TEST_P(DefaultPageShape, HasTheCommonFrame) {
    const TPageShape& shape = GetParam();
    const std::string& html = PageText(shape.FileName);
    for (const std::string& line :
         {std::string("<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\n"),
          std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"),
          std::string("<title>#标题#</title>\n"),
          std::string("<link href=\"style.css\" rel=\"stylesheet\" type=\"text/css\">\n"),
          "<link href=\"/Public/Images/Other/" + shape.Icon + "\" rel=\"shortcut icon\">\n",
          std::string("<script type=\"text/javascript\" src=\"/Template/Default/inc\"></script>\n"),
          "<body leftmargin=\"0\" topmargin=\"0\" rightmargin=\"0\" bottommargin=\"0\"" +
              (shape.Onload.empty() ? std::string() : " onload=\"" + shape.Onload + "\"") + ">\n",
          std::string("<td height=\"25\" background=\"top-bg.gif\" style=\"padding-left:8px;\">#顶部导航#</td>"),
          std::string("<td width=\"300\" height=\"25\" align=\"right\" background=\"top-bg.gif\" "
                      "style=\"padding-right:8px;\"><font color=\"#FFFFFF\"><b>#用户信息#</b></font></td>"),
          "<td height=\"30\" colspan=\"2\" background=\"" + shape.BannerBackground +
              "\" style=\"padding-left:8px;\"><img src=\"" + shape.Banner + "\""}) {
        EXPECT_NE(html.find(line), std::string::npos) << line;
    }
    // Set equality, so a placeholder added to a page or dropped from it fails.
    EXPECT_EQ(Placeholders(html), shape.Placeholders);
}

TEST_P(DefaultPageShape, CarriesTheIdsTheClientScriptUses) {
    const TPageShape& shape = GetParam();
    const TParsedPage page = ParseHtml(PageText(shape.FileName));
    for (const std::string& id : shape.Ids) EXPECT_NE(page.ById(id), nullptr) << id;

    const TTag* loading = page.ById("divLoading");
    const TTag* message = page.ById("tblMessage");
    const TTag* result = page.ById("divResult");
    // Pages without overlays must have neither overlay; divResult is not checked for them.
    if (!shape.Overlays) {
        EXPECT_EQ(loading, nullptr);
        EXPECT_EQ(message, nullptr);
        return;
    }
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(loading->Name, "table");
    EXPECT_EQ(loading->Parent, "body");
    // Each style fragment is searched separately, so their order inside the style attribute does
    // not matter.
    for (const char* style : {"position:absolute;", "z-index:2015;", "display:none;"})
        EXPECT_NE(loading->Attr("style").find(style), std::string::npos) << style;
    EXPECT_EQ(message->Name, "table");
    EXPECT_EQ(message->Parent, "body");
    for (const char* style : {"position:absolute;", "z-index:1999;", "display:none;", "opacity:0.8;"})
        EXPECT_NE(message->Attr("style").find(style), std::string::npos) << style;
    EXPECT_EQ(message->Attr("onclick"), "this.style.display='none';");
    EXPECT_EQ(result->Name, "div");
    // divResult must sit inside the message overlay.
    EXPECT_NE(std::find(result->AncestorIds.begin(), result->AncestorIds.end(), "tblMessage"), result->AncestorIds.end());

    // A multiset keeps both uses of t2.png, so the count of each picture is checked too.
    std::multiset<std::string> pictures;  // pictures inside each overlay
    for (const TTag& tag : page.Tags) {
        const auto& owners = tag.AncestorIds;
        const bool inLoading = std::find(owners.begin(), owners.end(), "divLoading") != owners.end();
        const bool inMessage = std::find(owners.begin(), owners.end(), "tblMessage") != owners.end();
        if (inLoading && tag.Has("src")) pictures.insert("loading:" + tag.Attr("src"));
        if (inMessage && tag.Has("src")) pictures.insert("message:" + tag.Attr("src"));
        if (inMessage && tag.Has("background")) pictures.insert("message:" + tag.Attr("background"));
    }
    EXPECT_EQ(pictures, (std::multiset<std::string>{"loading:loading.gif", "message:t1.png", "message:t2.png",
                                                    "message:t2.png", "message:t3.png", "message:message.gif"}));
    // The overlays stand last in the body, after the page's content.
    EXPECT_GT(message - &page.Tags[0], loading - &page.Tags[0]);
    // The last opening tag of the page lies inside tblMessage, so nothing follows the overlay.
    EXPECT_EQ(page.Tags.back().AncestorIds.back(), "tblMessage");
}

// Every src, background and href must name a file of the staged site. Placeholders and fragments
// with '#', "/" and the client script are skipped, and a leading slash is dropped so the path is
// resolved from the site folders.
TEST_P(DefaultPageShape, NamesOnlyFilesOfTheDefaultSite) {
    const TParsedPage page = ParseHtml(PageText(GetParam().FileName));
    for (const TTag& tag : page.Tags) {
        for (const char* attribute : {"src", "background", "href"}) {
            std::string reference = tag.Attr(attribute);
            // The client script is written into the template folder when the service starts.
            if (reference.empty() || reference == "/" || reference == "/Template/Default/inc" ||
                reference.find('#') != std::string::npos)
                continue;
            if (reference.front() == '/') reference.erase(0, 1);
            EXPECT_TRUE(SiteHasFile(reference)) << attribute << "=" << tag.Attr(attribute);
        }
    }
}

// The hover picture name comes from inserting "-over" before the last dot, e.g. "post.gif" gives
// "post-over.gif", and that file must exist in the site.
TEST_P(DefaultPageShape, ImageButtonsSwapToTheirHoverPicture) {
    const TParsedPage page = ParseHtml(PageText(GetParam().FileName));
    for (const TTag& tag : page.Tags) {
        if (tag.Name != "input" || tag.Attr("type") != "image") continue;
        const std::string id = tag.Attr("id");
        std::string hover = tag.Attr("src");
        hover.insert(hover.rfind('.'), "-over");
        EXPECT_EQ(tag.Attr("onmouseout"), "MM_swapImgRestore()") << id;
        EXPECT_EQ(tag.Attr("onmouseover"), "MM_swapImage('" + id + "','','" + hover + "',1)") << id;
        EXPECT_TRUE(SiteHasFile(hover)) << hover;
        // The click handler must hold "return false;".
        EXPECT_NE(tag.Attr("onclick").find("return false;"), std::string::npos) << id;
    }
}

// Names each instance after its file without the extension, e.g. "Default".
INSTANTIATE_TEST_SUITE_P(SixPages, DefaultPageShape, ::testing::ValuesIn(PageShapes()),
                         [](const auto& info) {
                             std::string name = info.param.FileName;
                             return name.substr(0, name.find('.'));
                         });

// Per-page content the site and the script rely on.

TEST(DefaultPageContent, HomePageHoldsTheTableAboveTheReportInOneForm) {
    // Both blocks must be direct children of the form, the table before the report.
    const TParsedPage page = ParseHtml(PageText("Default.htm"));
    const TTag* content = page.ById("divContent");
    const TTag* report = page.ById("divReport");
    ASSERT_TRUE(content && report);
    EXPECT_EQ(content->Parent, "form");
    EXPECT_EQ(report->Parent, "form");
    // Pointers into Tags compare in document order.
    EXPECT_LT(content, report);
    EXPECT_NE(report->Attr("style").find("margin-top:10px;"), std::string::npos);
}

// The form must have the same word as id and name, and divContent must sit inside it; the backdrop
// is a hidden grey table.
TEST(DefaultPageContent, ClassMarkPageHasItsFormAndBackdrop) {
    const TParsedPage page = ParseHtml(PageText("ClassMark.htm"));
    const TTag* form = page.ById("ClassMarkForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Name, "form");
    EXPECT_EQ(form->Attr("name"), "ClassMarkForm");
    const TTag* content = page.ById("divContent");
    ASSERT_NE(content, nullptr);
    // The nearest enclosing element with an id is the form.
    EXPECT_EQ(content->AncestorIds.back(), "ClassMarkForm");
    const TTag* backdrop = page.ById("divBG");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Name, "table");
    for (const char* style : {"z-index:1999;", "display:none;", "opacity:0.2;", "background-color:#808080;"})
        EXPECT_NE(backdrop->Attr("style").find(style), std::string::npos) << style;
}

// Checks the two sign-in fields, the login button with its handler and size, and the pictures the
// page shows.
TEST(DefaultPageContent, LoginPageHasTheSignInFields) {
    const TParsedPage page = ParseHtml(PageText("Login.htm"));
    struct TField {
        const char* Id;
        const char* Type;
    };
    for (const TField& field : {TField{"Username", "text"}, TField{"Password", "password"}}) {
        const TTag* tag = page.ById(field.Id);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->Attr("type"), field.Type);
        EXPECT_EQ(tag->Attr("size"), "30");
    }
    const TTag* button = page.ById("btnLogin");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Attr("src"), "in.gif");
    EXPECT_EQ(button->Attr("onclick"), "Login();return false;");
    EXPECT_EQ(button->Attr("width"), "69");
    EXPECT_EQ(button->Attr("height"), "17");
    std::set<std::string> pictures;
    for (const TTag& tag : page.Tags) pictures.insert(tag.Attr("src"));
    // Collected from every tag's src, so the pictures may stand anywhere on the page.
    for (const char* picture : {"user.gif", "line.gif", "User1.gif", "Password.gif"}) EXPECT_TRUE(pictures.count(picture)) << picture;
}

// Register.htm and UserInfo.htm share one table; UserInfo.htm shows the user's data as placeholders.
struct TUserPage {
    const char* FileName;
    // True for UserInfo.htm, which must carry placeholders where Register.htm is blank.
    bool UserInfo;
};

void PrintTo(const TUserPage& page, std::ostream* out) { *out << page.FileName; }

// Runs the same checks on both pages, switching on UserInfo.
class UserPage : public ::testing::TestWithParam<TUserPage> {};

// The form controls, the username field, the radio groups, the buttons and the single RegTable
// must match the user table on both pages.
TEST_P(UserPage, HasEveryFieldOfTheUserTable) {
    const bool info = GetParam().UserInfo;
    const std::string& html = PageText(GetParam().FileName);
    const TParsedPage page = ParseHtml(html);

    struct TControl {
        const char* Name;
        const char* Tag;
        const char* Type;
        // nullptr means the value attribute is not checked, as for the textarea.
        const char* InfoValue;  // value attribute on UserInfo.htm
    };
    // An empty InfoValue means the value stays empty on both pages.
    const TControl controls[] = {
        {"Password", "input", "password", ""},      {"AgainPassword", "input", "password", ""},
        {"Name", "input", "text", "#姓名#"},         {"ID", "input", "text", "#编号#"},
        {"Duty", "input", "text", "#职务#"},         {"Address", "input", "text", "#地址#"},
        {"Phone", "input", "text", "#电话#"},        {"EMail", "input", "text", "#EMail#"},
        {"QQ", "input", "text", "#QQ#"},             {"WX", "input", "text", "#WX#"},
        {"Birthday", "input", "text", "#出生日期#"}, {"IP", "input", "hidden", ""},
        {"Note", "textarea", "", nullptr},
    };
    for (const TControl& control : controls) {
        SCOPED_TRACE(control.Name);
        auto named = page.ByName(control.Name);
        // Exactly one element per name, so a missing or doubled control fails.
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0]->Name, control.Tag);
        EXPECT_EQ(named[0]->Attr("type"), control.Type);
        EXPECT_EQ(named[0]->Attr("id"), control.Name);
        if (control.InfoValue != nullptr) {
            // On Register.htm no value attribute is expected, and Attr then gives the empty text.
            EXPECT_EQ(named[0]->Attr("value"), info ? control.InfoValue : "");
        }
    }
    const TTag* note = page.ById("Note");
    EXPECT_EQ(note->Attr("rows"), "5");
    EXPECT_EQ(note->Attr("cols"), "45");
    // UserInfo.htm fills the note with its placeholder between the tags; Register.htm leaves it
    // empty.
    EXPECT_NE(html.find(info ? "<textarea name=\"Note\" id=\"Note\" rows=\"5\" cols=\"45\">#个人说明#</textarea>"
                             : "<textarea name=\"Note\" id=\"Note\" rows=\"5\" cols=\"45\"></textarea>"),
              std::string::npos);
    for (const char* sized : {"Password", "AgainPassword", "Name"}) EXPECT_EQ(page.ById(sized)->Attr("size"), "30");

    // UserInfo.htm shows the username as bold text instead of an input, and the two pages give
    // different date examples.
    if (info) {
        EXPECT_TRUE(page.ByName("Username").empty());
        EXPECT_NE(html.find("<b>#用户名#</b>"), std::string::npos);
        EXPECT_NE(html.find("格式：2012-5-31"), std::string::npos);
    } else {
        auto username = page.ByName("Username");
        ASSERT_EQ(username.size(), 1u);
        EXPECT_EQ(username[0]->Attr("size"), "30");
        EXPECT_NE(html.find("格式：2017-12-1"), std::string::npos);
    }

    // Radio groups: values in order, and which button is checked (Register.htm) or which placeholder
    // stands in the tag to receive the word "checked" (UserInfo.htm).
    struct TGroup {
        const char* Name;
        std::vector<std::string> Values;
        std::vector<std::string> InfoMarks;
    };
    const TGroup groups[] = {
        {"UserType", {"0", "1"}, {"#教师#", "#学生#"}},
        {"Sex", {"男", "女"}, {"#男#", "#女#"}},
        {"Photo", {"0", "1", "2"}, {"#头像0#", "#头像1#", "#头像2#"}},
    };
    for (const TGroup& group : groups) {
        SCOPED_TRACE(group.Name);
        auto buttons = page.ByName(group.Name);
        ASSERT_EQ(buttons.size(), group.Values.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->Attr("type"), "radio");
            EXPECT_EQ(buttons[i]->Attr("value"), group.Values[i]);
            // Only Register.htm checks a button, and only the first of each group.
            EXPECT_EQ(buttons[i]->Has("checked"), !info && i == 0);
            // The parser stores the placeholder written inside the tag as a bare, lowercased
            // attribute, hence Lower on the expected mark.
            EXPECT_EQ(buttons[i]->Has(Lower(group.InfoMarks[i])), info);
        }
    }
    if (info) {
        // The administrator choice on UserInfo.htm is a placeholder after the student label, not a
        // third button.
        EXPECT_NE(html.find("><label for=\"UserType1\">学生</label> #管理员#</td>"), std::string::npos);
    }

    // Both buttons must be image inputs with their own picture and handler.
    const TTag* post = page.ById("btnPost");
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->Attr("src"), "post.gif");
    EXPECT_EQ(post->Attr("onclick"), info ? "UserInfo();return false;" : "UserRegister();return false;");
    const TTag* reset = page.ById("btnReset");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->Attr("src"), "clear.gif");
    EXPECT_EQ(reset->Attr("onclick"), "reset();return false;");
    EXPECT_EQ(reset->Parent, "td");
    // reset() in the button's handler is the form's: the buttons must stand inside the form.
    const std::string formId = info ? "UserInfoForm" : "RegisterForm";
    ASSERT_NE(page.ById(formId), nullptr);
    EXPECT_EQ(page.ById(formId)->Name, "form");
    for (const TTag* button : {post, reset})
        EXPECT_NE(std::find(button->AncestorIds.begin(), button->AncestorIds.end(), formId), button->AncestorIds.end());

    // The bool converts to 0 or 1, so this counts the tables of class RegTable; exactly one is
    // expected.
    int regTables = 0;
    for (const TTag& tag : page.Tags) regTables += tag.Name == "table" && tag.Attr("class") == "RegTable";
    EXPECT_EQ(regTables, 1);
    EXPECT_NE(html.find("<td width=\"120\" align=\"right\" style=\"background-color:#F7FFFF;color:#336699;\"><b>用户类型</b></td>"),
              std::string::npos);
}

// The tests are named "Register" and "UserInfo".
INSTANTIATE_TEST_SUITE_P(RegisterAndUserInfo, UserPage,
                         ::testing::Values(TUserPage{"Register.htm", false}, TUserPage{"UserInfo.htm", true}),
                         [](const auto& info) { return std::string(info.param.UserInfo ? "UserInfo" : "Register"); });

// Checks the hidden tab bar with its six tabs, the hidden content row of each tab, the two wide
// tables and the description text.
TEST(DefaultPageContent, AboutPageHasSixTabsAndTheDescription) {
    const std::string& html = PageText("About.htm");
    const TParsedPage page = ParseHtml(html);
    const TTag* menubar = page.ById("menubar");
    ASSERT_NE(menubar, nullptr);
    // The tab bar starts hidden.
    EXPECT_NE(menubar->Attr("style").find("display:none;"), std::string::npos);
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const TTag* tab = page.ById("menu" + std::to_string(i));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->Name, "div");
        EXPECT_EQ(tab->Attr("class"), "menu");
        // Each tab's handler passes its own number and the count 6, the same form as the page's
        // onload SetTabs(6,6);.
        EXPECT_EQ(tab->Attr("onclick"), "SetTabs(" + std::to_string(i) + ",6);");
        EXPECT_EQ(tab->AncestorIds.back(), "menubar");
        const TTag* content = page.ById("content" + std::to_string(i));
        ASSERT_NE(content, nullptr);
        // Each tab's content is a table row that starts hidden.
        EXPECT_EQ(content->Name, "tr");
        EXPECT_EQ(content->Attr("style"), "display:none;");
    }
    int wide = 0;
    for (const TTag& tag : page.Tags) wide += tag.Name == "table" && tag.Attr("width") == "800";
    EXPECT_EQ(wide, 2);  // the tabs and the footer

    // Searches only from the sixth content row onward, so the description must stand in or after
    // that tab.
    const size_t tab6 = html.find("<tr id=\"content6\"");
    ASSERT_NE(tab6, std::string::npos);
    const std::string sixth = html.substr(tab6);
    EXPECT_NE(sixth.find("<div style=\"font-size:14px;color:#CC3300;font-weight:bold;margin-bottom:8px;\">"
                         "【朗木班级评分在线】</div>"),
              std::string::npos);
    EXPECT_NE(sixth.find(">【朗木班级评分在线】用于学校对各班级的课间操、眼保健操、集会纪录、卫生、课堂纪录等进行在线评分，"
                         "也可以在管理后台自定义数据后用于其他行业。软件使用简单快捷，服务器启动后评分人通过手机、平板、"
                         "电脑远程评分，统计报表在线生成或一键输出即可！</p>"),
              std::string::npos);
}

}  // namespace
