// Owner-only modes of what the program makes, the report of an operator's looser modes, and renames
// that are synced with their folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "base/app_folder.h"
#include "base/durable_files.h"
#include "base/instance_guard.h"
#include "base/private_files.h"
#include "base/program_log.h"
#include "base/settings.h"
#include "disk_faults.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using test::ModeOf;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

namespace {

// The runner's usual umask: the modes below come from the code, not from a strict mask.
constexpr mode_t kRunnerUmask = 022;

}  // namespace

TEST(PrivateFiles, NewFoldersAreTheOwnersAloneAndExistingOnesKeepTheirMode) {
    // With umask 022 a plain mkdir would give 0755, so the 0700 seen below must be set by the code
    // itself.
    test::TScopedUmask mask(kRunnerUmask);
    TTempDir dir;
    // A trailing slash is accepted, and each of the three missing levels is made 0700.
    CreatePrivateFolders(dir / "a" / "b" / "c/");
    for (const char* folder : {"a", "a/b", "a/b/c"}) EXPECT_EQ(ModeOf(dir / folder), 0700u) << folder;

    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", static_cast<fs::perms>(0755));
    // The existing shared folder keeps its 0755; only the new child below it is made 0700.
    CreatePrivateFolders(dir / "shared" / "mine");
    EXPECT_EQ(ModeOf(dir / "shared"), 0755u);
    EXPECT_EQ(ModeOf(dir / "shared" / "mine"), 0700u);
    CreatePrivateFolders(dir / "shared");  // an existing folder is no error

    WriteFile(dir / "file", "x");
    // A path that runs through a regular file raises filesystem_error instead of being skipped.
    EXPECT_THROW(CreatePrivateFolders(dir / "file" / "below"), fs::filesystem_error);
}

// Each file the program makes in its data folder, made once under the runner's umask.
TEST(PrivateFiles, FilesTheProgramMakesAreTheOwnersAlone) {
    test::TScopedUmask mask(kRunnerUmask);
    TTempDir dir;

    TConfigStore config(dir / "Config.ini");
    ASSERT_TRUE(config.Save());
    TLogFile log(dir / "Log", "orvanta");
    ASSERT_TRUE(log.LogLine("started"));
    // The local date selects the day's log file that LogLine wrote, as FileForDay names it.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    TInstanceGuard guard(dir.Path());
    ASSERT_TRUE(guard.Acquired());
    WriteFile(dir / "site" / "style.css", "body{}");
    WriteFile(dir / "site" / "images" / "logo.png", "png");
    // The source site is given loose modes 0755 and 0644, yet the copies still come out 0700 and
    // 0600, so modes are not carried over from the source.
    fs::permissions(dir / "site" / "images", static_cast<fs::perms>(0755));
    fs::permissions(dir / "site" / "style.css", static_cast<fs::perms>(0644));
    InstallDefaultSite(dir / "app", dir / "site");

    const struct {
        fs::path Path;
        unsigned Mode;
    } made[] = {
        {dir / "Config.ini", 0600},
        {dir / "Log", 0700},
        {log.FileForDay(today), 0600},
        {dir / "Orvanta.lock", 0600},
        {dir / "app", 0700},
        {dir / "app" / "Web", 0700},
        {dir / "app" / "Web" / "style.css", 0600},
        {dir / "app" / "Web" / "images", 0700},
        {dir / "app" / "Web" / "images" / "logo.png", 0600},
        {dir / "app" / "Web" / "Template" / "Default", 0700},
        {dir / "app" / "Web" / "Attachment" / "Class", 0700},
    };
    for (const auto& file : made) EXPECT_EQ(ModeOf(file.Path), file.Mode) << file.Path;
    EXPECT_EQ(ReadFile(dir / "app" / "Web" / "images" / "logo.png"), "png");
    // The file content still arrives, and no .Web.partial entry is left in app.
    EXPECT_FALSE(fs::exists(dir / "app" / ".Web.partial"));
}

TEST(PrivateFiles, SavingSettingsKeepsTheModeAnOperatorGaveTheFile) {
    test::TScopedUmask mask(kRunnerUmask);
    TTempDir dir;
    WriteFile(dir / "Config.ini", "[Global]\nPort=8080\n");
    fs::permissions(dir / "Config.ini", static_cast<fs::perms>(0640));
    TConfigStore config(dir / "Config.ini");
    // Loading and then saving a file that has mode 0640 keeps 0640, writes the new port and leaves
    // no Config.ini.tmp.
    config.Load();
    config.SetValue(TConfigStore::Port, "9090");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(ModeOf(dir / "Config.ini"), 0640u);
    EXPECT_NE(ReadFile(dir / "Config.ini").find("Port=9090\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Config.ini.tmp"));
}

// What a start reports: files and folders of the data folder with group or others bits, left as they are.
TEST(PrivateFiles, LooseModesAreFoundAndLeftAsTheyAre) {
    TTempDir dir;
    const struct {
        const char* Path;
        bool Folder;
        unsigned Mode;
        bool Reported;
    } cases[] = {
        {"Config.ini", false, 0644, true},
        {"Orvanta.lock", false, 0600, false},
        {"Database", true, 0750, true},
        {"Database/Orvanta.db", false, 0600, false},
        {"Database/Orvanta.db-wal", false, 0640, true},
        {"Database/Misc.db", false, 0604, true},
        {"Database/Orvanta.key", false, 0400, false},
        {"Log", true, 0700, false},
        {"Log/20260101.txt", false, 0644, true},
        {"Web", true, 0755, false},  // the site is served to everyone anyway
        {"Web/style.css", false, 0644, false},
        {"Other.txt", false, 0644, false},  // not the program's
    };
    for (const auto& c : cases) {
        if (c.Folder) {
            fs::create_directories(dir / c.Path);
        } else {
            WriteFile(dir / c.Path, "x");
        }
    }
    for (const auto& c : cases) fs::permissions(dir / c.Path, static_cast<fs::perms>(c.Mode));
    // The data folder itself is made 0711, which has others bits, so it is reported too.
    fs::permissions(dir.Path(), static_cast<fs::perms>(0711));

    // FindLooseModes only reports; each mode checked below is still the one set above.
    std::vector<TLooseMode> found = FindLooseModes(dir.Path());
    auto reported = [&](const fs::path& path) {
        for (const TLooseMode& loose : found)
            if (loose.Path == path) return true;
        return false;
    };
    EXPECT_TRUE(reported(dir.Path()));
    for (const auto& c : cases) {
        EXPECT_EQ(reported(dir / c.Path), c.Reported) << c.Path;
        EXPECT_EQ(ModeOf(dir / c.Path), c.Mode) << c.Path;
    }
    // Six findings: the data folder, Config.ini, Database, Orvanta.db-wal, Misc.db and the log
    // file. The 0400 key has no group or others bits, Web is exempt and Other.txt is not among the
    // program's names.
    EXPECT_EQ(found.size(), 6u);

    const TLooseMode& log = *std::find_if(found.begin(), found.end(),
                                          [&](const TLooseMode& loose) { return loose.Path == dir / "Log/20260101.txt"; });
    // For a file, the message gives the path and the mode as four octal digits, then suggests
    // chmod 600.
    EXPECT_EQ(LooseModeMessage(log), "文件 \"" + (dir / "Log/20260101.txt").string() +
                                         "\" 的权限为 0644，本机其他用户也能访问；程序不改动它，建议 chmod 600。");
    const TLooseMode& folder = *std::find_if(found.begin(), found.end(),
                                             [&](const TLooseMode& loose) { return loose.Path == dir / "Database"; });
    EXPECT_NE(LooseModeMessage(folder).find("文件夹 \"" + (dir / "Database").string() + "\" 的权限为 0750"),
              std::string::npos);
    // For a folder, the suggestion is chmod 700 instead.
    EXPECT_NE(LooseModeMessage(folder).find("chmod 700"), std::string::npos);
}

TEST(DurableFiles, RenamesReplaceTheTargetAndFailuresRaise) {
    TTempDir dir;
    WriteFile(dir / "new", "new");
    WriteFile(dir / "old", "old");
    // RenameDurably replaces an existing target and leaves no source behind.
    RenameDurably(dir / "new", dir / "old");
    EXPECT_EQ(ReadFile(dir / "old"), "new");
    EXPECT_FALSE(fs::exists(dir / "new"));

    fs::create_directories(dir / "other");
    RenameDurably(dir / "old", dir / "other" / "moved");  // both folders are synced
    EXPECT_EQ(ReadFile(dir / "other" / "moved"), "new");

    WriteFile(dir / "tree" / "a" / "b.txt", "b");
    // Syncing a whole tree and syncing a single existing folder both succeed without throwing.
    SyncTree(dir / "tree");
    SyncFolder(dir.Path());

    // A missing source raises filesystem_error and no target is made; syncing a missing path or a
    // regular file raises as well.
    EXPECT_THROW(RenameDurably(dir / "missing", dir / "target"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "target"));
    EXPECT_THROW(SyncFolder(dir / "missing"), fs::filesystem_error);
    EXPECT_THROW(SyncFolder(dir / "other" / "moved"), fs::filesystem_error);  // a file is no folder
}

// A full disk while the settings are written leaves the old file whole and no temporary file behind;
// with room again the next save goes through.
TEST(DurableFiles, SettingsOnAFullDiskKeepTheOldFile) {
    TTempDir dir;
    WriteFile(dir / "Config.ini", "[Global]\nPort=8080\n");
    const std::string before = ReadFile(dir / "Config.ini");
    TConfigStore config(dir / "Config.ini");
    config.Load();
    // A 300-character value makes the file far larger than the 64-byte limit below, so the write
    // cannot complete.
    config.SetValue(TConfigStore::UnitName, std::string(300, 'x'));
    {
        test::TFileSizeLimit full(64);
        // Save reports the failure as false instead of throwing, and the limit ends with the
        // block.
        EXPECT_FALSE(config.Save());
    }
    EXPECT_EQ(ReadFile(dir / "Config.ini"), before);
    EXPECT_FALSE(fs::exists(dir / "Config.ini.tmp"));
    // After the block, the same unsaved change goes through and the full 300-character value is
    // written.
    ASSERT_TRUE(config.Save());
    EXPECT_NE(ReadFile(dir / "Config.ini").find("UnitName=" + std::string(300, 'x')), std::string::npos);
}
