// The chinese_asc / chinese_desc collations on a real connection.
#include <gtest/gtest.h>

#include "storage/chinese_collation.h"
#include "storage/sqlite_db.h"
#include "test_support.h"

namespace orvanta {
namespace {

// Reads column 0 of every row as text, in the order the query returns them; a query with no rows
// gives an empty vector.
std::vector<std::string> Column(TSQLite3DB& db, const std::string& sql) {
    std::vector<std::string> values;
    auto table = db.Query(sql);
    for (; !table->AtEnd(); table->MoveNext()) values.push_back(table->ReadText(0));
    return values;
}

// The names go in unordered through bound parameters, and by pinyin they sort an, chen, li, wang,
// zhang, zhao; chinese_desc must give exactly the reverse of chinese_asc.
TEST(ChineseCollation, OrdersNamesByPinyin) {
    test::TTempDir dir;
    TSQLite3DB db((dir / "c.db").string(), 0, "");
    db.Open();
    db.Execute("Create Table People ([Name] VARCHAR(20))");
    for (const char* name : {"张伟", "王芳", "李娜", "安琪", "陈静", "赵磊"}) {
        db.Execute("Insert Into People Values (?)", {std::string(name)});
    }
    const std::vector<std::string> pinyin = {"安琪", "陈静", "李娜", "王芳", "张伟", "赵磊"};
    EXPECT_EQ(Column(db, "Select Name From People Order By Name COLLATE chinese_asc"), pinyin);
    auto descending = Column(db, "Select Name From People Order By Name COLLATE chinese_desc");
    EXPECT_EQ(descending, std::vector<std::string>(pinyin.rbegin(), pinyin.rend()));
}

// CompareChinese returns exactly -1, 0 or 1. An empty string sorts before any non-empty one, and
// in byte order 'B' (0x42) would come before 'a' (0x61), so the last case shows that plain byte
// order is not used.
TEST(ChineseCollation, ThreeWayResults) {
    EXPECT_EQ(CompareChinese("安", "北"), -1);
    EXPECT_EQ(CompareChinese("北", "安"), 1);
    EXPECT_EQ(CompareChinese("一年级", "一年级"), 0);
    EXPECT_EQ(CompareChinese("", "a"), -1);
    EXPECT_EQ(CompareChinese("", ""), 0);
    EXPECT_EQ(CompareChinese("a", "B"), -1) << "letters compare alphabetically before case";
}

}  // namespace
}  // namespace orvanta
