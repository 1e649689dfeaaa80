// The texts the writers make from the school's: XML-safe text, worksheet names within Excel's rules, and
// the widths columns are sized by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/document_content.h"
#include "export/docx_writer.h"
#include "export/xlsx_writer.h"

namespace orvanta {
namespace {

// Besides escaping the five markup characters, XmlText keeps tab, LF and CR. It drops other C0
// controls, malformed or cut UTF-8 bytes and the noncharacter U+FFFE, and keeps characters beyond
// the BMP such as emoji.
TEST(DocumentTextTest, XmlTextEscapesMarkupAndDropsWhatXmlCannotHold) {
    const std::pair<std::string, std::string> cases[] = {
        {"一班 & 二班", "一班 &amp; 二班"},
        {"<w:t>\"'", "&lt;w:t&gt;&quot;&apos;"},
        {"tab\tline\nend\r", "tab\tline\nend\r"},
        {std::string("nul\0bell\a", 9), "nulbell"},
        {"bad \xff\xfe utf-8 \xe4\xb8", "bad  utf-8 "},
        {"\xef\xbf\xbe not a character", " not a character"},
        {"emoji 😀 stays", "emoji 😀 stays"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(XmlText(text), expected) << text;
}

TEST(DocumentTextTest, WorksheetNamesKeepExcelsRules) {
    struct TCase {
        std::vector<std::string> Tables;
        std::vector<std::string> Names;
    };
    const TCase cases[] = {
        {{"总评", "初一", "初二"}, {"总评", "初一", "初二"}},
        {{"a/b", "[x]:y*?\\"}, {"a_b", "_x__y___"}},
        {{"'quoted'", "''"}, {"quoted", "Sheet2"}},
        {{"初一", "初一", "初一"}, {"初一", "初一(2)", "初一(3)"}},
        {{"Grade", "GRADE"}, {"Grade", "GRADE(2)"}},
        {{std::string(40, 'x'), std::string(40, 'x')}, {std::string(31, 'x'), std::string(28, 'x') + "(2)"}},
        // 31 characters, not bytes: a Chinese name keeps 31 of its characters.
        {{[] {
             std::string name;
             for (int i = 0; i < 35; ++i) name += "年";
             return name;
         }()},
         {[] {
             std::string name;
             for (int i = 0; i < 31; ++i) name += "年";
             return name;
         }()}},
    };
    for (const TCase& c : cases) {
        TDocumentContent content;
        for (const std::string& name : c.Tables) content.Tables.emplace_back().SheetName = name;
        EXPECT_EQ(WorksheetNames(content), c.Names) << c.Tables.front();
    }
}

TEST(DocumentTextTest, DisplayWidthCountsAChineseCharacterTwice) {
    EXPECT_EQ(DisplayWidth(""), 0u);
    EXPECT_EQ(DisplayWidth("17.50"), 5u);
    // Three ideographs count 2 each and (1) counts 3, giving 9.
    EXPECT_EQ(DisplayWidth("初一(1)班"), 9u);
    // 03-04至03-08 is 10 narrow characters plus one wide, 12, wider than 第1周 at 5.
    EXPECT_EQ(DisplayWidth("第1周\n03-04至03-08"), 12u) << "the widest line";
}

}  // namespace
}  // namespace orvanta
