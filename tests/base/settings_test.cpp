/*
 * Exercises TConfigStore, which reads an INI file of settings, hands out each value by its enum
 * key and saves the file back. The tests cover four things. A missing or empty file yields the
 * defaults. Saving rewrites the Global section in a fixed key order while keeping all other
 * content. IntInRange falls back on bad values, and a save that cannot write returns false.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include "test_support.h"

using orvanta::TConfigStore;
using orvanta::test::ReadFile;
using orvanta::test::TTempDir;
using orvanta::test::WriteFile;

namespace {
// Twelve keys under [Global] in enum order, LF line ends, UnitName empty.
const char* kDefaultFile =
    "[Global]\nPort=80\nSessionTimeout=60\nTemplate=Default\nAllowRegister=1\nActiveServer=0\nUnitName=\n"
    "TableWidth=0\nScoreDetailWidth=0\nClassNumPerLine=0\nClassNameStyle=0\nMaxPeriodPerDay=0\nMaxDayPerWeek=0\n";
}

TEST(Settings, MissingOrEmptyFileWritesAllDefaultsInOrder) {
    TTempDir dir;
    for (bool createEmpty : {false, true}) {
        // The first pass runs with no file at all; the second truncates the file the first pass
        // saved.
        if (createEmpty) WriteFile(dir / "Config.ini", "");
        TConfigStore store(dir / "Config.ini");
        store.Load();
        EXPECT_EQ(store.Value(TConfigStore::Port), "80");
        EXPECT_EQ(store.Value(TConfigStore::Template), "Default");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadFile(dir / "Config.ini"), kDefaultFile);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "Config.ini.tmp"));
}

TEST(Settings, ValuesRoundTripAndOtherContentIsKept) {
    TTempDir dir;
    WriteFile(dir / "Config.ini",
              "; operator note\r\n[Other]\r\nx=1\r\n\r\n[global]\r\nMaxDayPerWeek=6\r\nport = 8080\r\nFuture=yes\r\n"
              "UnitName=实验中学\r\n\r\n[Last]\r\ny=2\r\n");
    TConfigStore store(dir / "Config.ini");
    store.Load();
    EXPECT_EQ(store.Value(TConfigStore::Port), "8080");
    EXPECT_EQ(store.Value(TConfigStore::UnitName), "实验中学");
    EXPECT_EQ(store.Value(TConfigStore::MaxDayPerWeek), "6");
    EXPECT_EQ(store.Value(TConfigStore::SessionTimeout), "60");
    store.SetValue(TConfigStore::ActiveServer, "1");
    ASSERT_TRUE(store.Save());
    // The section is found without regard to case and blanks around the equals sign are ignored.
    // On save, CRLF becomes LF, and the section is written as [Global] right after the leading
    // comment. It holds all twelve keys in fixed order, with the unknown Future after them, and
    // the other sections keep their order behind it.
    const std::string expected =
        "; operator note\n[Global]\nPort=8080\nSessionTimeout=60\nTemplate=Default\nAllowRegister=1\n"
        "ActiveServer=1\nUnitName=实验中学\nTableWidth=0\nScoreDetailWidth=0\nClassNumPerLine=0\n"
        "ClassNameStyle=0\nMaxPeriodPerDay=0\nMaxDayPerWeek=6\nFuture=yes\n\n[Other]\nx=1\n\n[Last]\ny=2\n";
    EXPECT_EQ(ReadFile(dir / "Config.ini"), expected);

    // A second load and save changes nothing.
    TConfigStore again(dir / "Config.ini");
    again.Load();
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ReadFile(dir / "Config.ini"), expected);
}

TEST(Settings, IntInRange) {
    TTempDir dir;
    TConfigStore store(dir / "Config.ini");
    const struct {
        const char* value;
        int expected;
    } ports[] = {{"8080", 8080}, {"0", 80}, {"65536", 80}, {"-1", 80}, {"abc", 80}, {"", 80}, {"65535", 65535},
                 {"1", 1}, {"99999999999999", 80}};
    for (const auto& c : ports) {
        store.SetValue(TConfigStore::Port, c.value);
        EXPECT_EQ(store.IntInRange(TConfigStore::Port, 1, 65535, 80), c.expected) << c.value;
    }
    store.SetValue(TConfigStore::SessionTimeout, "2881");
    EXPECT_EQ(store.IntInRange(TConfigStore::SessionTimeout, 0, 2880, 60), 60);
    store.SetValue(TConfigStore::SessionTimeout, "0");
    EXPECT_EQ(store.IntInRange(TConfigStore::SessionTimeout, 0, 2880, 60), 0);
}

TEST(Settings, SaveIntoUnwritablePlaceFails) {
    TTempDir dir;
    WriteFile(dir / "blocker", "x");
    TConfigStore store(dir / "blocker" / "Config.ini");
    EXPECT_FALSE(store.Save());
}

TEST(Settings, KeyNamesAndDefaults) {
    const auto& names = TConfigStore::KeyNames();
    EXPECT_STREQ(names[TConfigStore::Port], "Port");
    EXPECT_STREQ(names[TConfigStore::ActiveServer], "ActiveServer");
    EXPECT_STREQ(names[TConfigStore::MaxDayPerWeek], "MaxDayPerWeek");
    EXPECT_STREQ(TConfigStore::Defaults()[TConfigStore::AllowRegister], "1");
}
