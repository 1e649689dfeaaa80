// The console's maintenance commands on a real school folder: what each command does to the main file,
// the texts the console shows, and a disk that fills or a folder that refuses writes in the middle of a
// clear or a restore, after which the previous database must still be open, whole and working.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "disk_faults.h"
#include "host/database_maintenance.h"
#include "host/file_copy.h"
#include "host/main_database_setup.h"
#include "school_fixture.h"
#include "storage/sqlite_db.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Start of the warning a failed restore shows; ExpectFailure requires the text to begin with it
// and carry a reason after the "\r\n".
constexpr const char* kRestoreFailedPrefix = "未知故障，可尝试将已备份的数据库文件直接覆盖错误文件：\r\n";
// Start of the warning a failed clear shows, checked the same way as the restore prefix: a reason
// must follow the "\r\n".
constexpr const char* kClearFailedPrefix = "数据库清空失败\r\n";

// Every progress call of one command.
struct TProgressLog {
    // One (done, total) pair per progress call, kept in the order the command made the calls.
    std::vector<std::pair<long long, long long>> Calls;
    // The lambda captures this, so the log must outlive every command that is handed the callback.
    TCopyProgress Callback() {
        return [this](long long done, long long total) { Calls.emplace_back(done, total); };
    }
};

// Ceiling division of the file size by the copy block size: with 2048-byte blocks a 4097-byte file
// gives (4097 + 2047) / 2048 = 3, and an empty file gives 0.
long long BlocksOf(const fs::path& file) {
    return static_cast<long long>((fs::file_size(file) + kCopyBlockSize - 1) / kCopyBlockSize);
}

// Opens a file on a connection of its own (with the key, when given).
long long CountIn(const fs::path& file, const std::string& key, const std::string& sql) {
    // A connection separate from the fixture's, so the count is what the file on disk holds;
    // opening with the wrong key or no key makes a later call throw, which the encryption tests
    // rely on.
    TSQLite3DB connection(file.string(), 1000, key);
    connection.Open();
    return connection.QueryInt64(sql);
}

// Asks a fresh connection, so a copy taken in rollback-journal mode reports "delete" rather than
// the live database's "wal".
std::string JournalModeOf(const fs::path& file, const std::string& key) {
    TSQLite3DB connection(file.string(), 1000, key);
    connection.Open();
    return connection.JournalMode();
}

// Compares the first 16 bytes with the plain SQLite header, whose literal includes its terminating
// NUL, hence the explicit length; a file written with a key is expected not to start with it.
bool IsPlainDatabase(const fs::path& file) { return test::ReadFile(file).substr(0, 16) == std::string("SQLite format 3\0", 16); }

// A database with nothing but the version row, as another product or another school would leave one.
void MakeVersionedFile(const fs::path& file, const std::string& key, const std::string& name) {
    // The candidate files sit in folders the fixture does not create.
    fs::create_directories(file.parent_path());
    TSQLite3DB connection(file.string(), 1000, key);
    connection.Open();
    // Only the version table, opened with the given key, so a restore candidate can differ from a
    // real backup just in its Name or its key.
    connection.Execute("create table DBVersion(DBVersionID integer primary key, Name text, MainVersion integer, "
                       "SubVersion integer, UpdateDate real)");
    connection.Execute("insert into DBVersion(Name,MainVersion,SubVersion,UpdateDate) values(?,1,0,2460000)",
                       {TSqlParam(name)});
}

// Each test calls Start first; School holds the open database and its lists, Commands runs the
// maintenance commands against that same state.
class Maintenance : public ::testing::Test {
protected:
    // A school as the console holds it after start-up: eight classes, marks, the mark indexes, WAL with
    // its readers, the lists loaded.
    void Start(const std::string& key = {}, int marks = 40) {
        // Kept so that ExpectDatabaseInUse can open the backup it makes with the same key.
        Key = key;
        School = std::make_unique<test::TSchoolFixture>(key);
        // Eight classes of grade 10, numbered 1 to 8, matching the ClassID range AddMarks writes.
        for (int no = 1; no <= 8; ++no) School->AddClass(10, no, "初一" + std::to_string(no) + "班");
        AddMarks(marks);
        // Runs the start-up preparation (indexes, WAL, read connections) only after the marks are
        // in, so the state matches a console that has just opened an existing school.
        PrepareMainDatabase(School->Main(), School->State().LogPtr());
        School->ReloadLists();
        // Built on the fixture's state after the lists are loaded, so Classes() counts what the
        // console shows.
        Commands = std::make_unique<TDatabaseMaintenance>(School->State());
    }
    void AddMarks(int count) {
        // Generates i = 1..count and inserts one mark per i: class 1 + i % 8, score i % 10, day
        // 2460000 + i / 8; for example i = 8 gives class 1 on day 2460001. Each call adds count
        // rows, so 40 then 10 more makes 50.
        School->Execute("with recursive n(i) as (select 1 union all select i+1 from n where i<" +
                        std::to_string(count) +
                        ") insert into Mark(CategoryID,GradeID,ClassID,Period,Score,CreateDate,MarkDateTime) "
                        "select 1,10,1+i%8,0,i%10,2460000+i/8,2460000 from n");
    }
    // Everything in the main file and the WAL file empty, so a file size limit stops only the copies.
    void Checkpoint() { School->Execute("PRAGMA wal_checkpoint(TRUNCATE);"); }
    long long Marks() { return School->QueryInt("select count(*) from Mark"); }
    // Counts the loaded list, not the Class table, so it shows whether a command reloaded the
    // lists.
    std::size_t Classes() { return School->State().Lists.Classes.Get()->Count(); }
    fs::path Folder() const { return School->Folder(); }
    fs::path MainPath() const { return Commands->MainDbPath(); }
    fs::path SafetyPath() const { return Commands->SafetyCopyPath(); }

    // Streams the text on a type mismatch so a failing test shows what the console would display.
    static void ExpectShown(const TMaintenanceOutcome& outcome, TMaintenanceOutcome::Kind kind, const std::string& text) {
        EXPECT_EQ(outcome.Type, kind) << outcome.Text;
        EXPECT_EQ(outcome.Text, text);
    }
    // A warning of prefix followed by the reason, and the database as it was.
    static void ExpectFailure(const TMaintenanceOutcome& outcome, const std::string& prefix) {
        EXPECT_EQ(outcome.Type, TMaintenanceOutcome::Warning);
        // rfind at position 0 is a starts-with test for the prefix.
        EXPECT_EQ(outcome.Text.rfind(prefix, 0), 0u) << outcome.Text;
        EXPECT_GT(outcome.Text.size(), prefix.size()) << "the reason is missing";
        EXPECT_FALSE(outcome.DataChanged);
        EXPECT_FALSE(outcome.ListsReloaded);
    }
    // What every command must leave when it changed nothing: the previous database open as at start-up,
    // whole, with its marks, and the next commands working on it.
    void ExpectDatabaseInUse(long long marks) {
        EXPECT_EQ(Marks(), marks);
        EXPECT_EQ(School->QueryText("PRAGMA integrity_check;"), "ok");
        EXPECT_EQ(School->Main().Connection().JournalMode(), "wal");
        EXPECT_NE(School->Main().Readers(), nullptr) << "the read connections are back";
        ExpectShown(Commands->Compress(), TMaintenanceOutcome::Information, "数据库压缩完成");
        const fs::path later = Folder() / "later.bak";
        ExpectShown(Commands->BackUp(later), TMaintenanceOutcome::Information, "数据库备份完成");
        // Opens the backup with Key, so this holds for encrypted schools as well.
        EXPECT_EQ(CountIn(later, Key, "select count(*) from Mark"), marks);
    }

    std::string Key;
    std::unique_ptr<test::TSchoolFixture> School;
    std::unique_ptr<TDatabaseMaintenance> Commands;
};

TEST(MaintenanceNames, TheSuggestedBackupCarriesTheDateAndTheQuestionIsFixed) {
    // Root folder, then Database, then Orvanta_ with the date as YYYYMMDD, month and day
    // zero-padded: 2024-03-05 gives 20240305.
    EXPECT_EQ(TDatabaseMaintenance::SuggestedBackupPath("/srv/orvanta", TDate(2024, 3, 5)),
              fs::path("/srv/orvanta/Database/Orvanta_20240305.bak"));
    EXPECT_EQ(TDatabaseMaintenance::SuggestedBackupPath("/srv/orvanta", TDate(1999, 12, 31)),
              fs::path("/srv/orvanta/Database/Orvanta_19991231.bak"));
    EXPECT_STREQ(kClearDatabaseQuestion, "是否清空并初始化数据库？");
}

TEST_F(Maintenance, CompressKeepsEveryMark) {
    Start();
    ExpectShown(Commands->Compress(), TMaintenanceOutcome::Information, "数据库压缩完成");
    ExpectDatabaseInUse(40);
}

TEST_F(Maintenance, ClearKeepsTheOldContentInASafetyCopyAndReturnsToWal) {
    Start();
    ASSERT_EQ(Classes(), 8u);
    // A stale file at the safety copy's name must be replaced by a whole copy, not kept or
    // appended to.
    test::WriteFile(SafetyPath(), "the safety copy of an earlier clear");
    TProgressLog progress;
    const TMaintenanceOutcome outcome = Commands->Clear(progress.Callback());
    ExpectShown(outcome, TMaintenanceOutcome::Information, "数据库清空完成");
    EXPECT_TRUE(outcome.DataChanged);
    EXPECT_TRUE(outcome.ListsReloaded);

    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(Classes(), 0u);
    EXPECT_EQ(School->QueryText("select Name from DBVersion"), "Orvanta");
    EXPECT_EQ(School->Main().Connection().JournalMode(), "wal");
    EXPECT_NE(School->Main().Readers(), nullptr);

    // The copy was taken in rollback-journal mode: the one file holds everything, no -wal beside it.
    EXPECT_EQ(CountIn(SafetyPath(), "", "select count(*) from Mark"), 40);
    EXPECT_EQ(CountIn(SafetyPath(), "", "select count(*) from Class"), 8);
    EXPECT_EQ(JournalModeOf(SafetyPath(), ""), "delete");
    // The copy is readable by its owner only, whatever the umask.
    EXPECT_EQ(test::ModeOf(SafetyPath()), 0600u);
    // A finished copy leaves no in-progress file beside it.
    EXPECT_FALSE(fs::exists(CopyInProgressPath(SafetyPath())));
    // One progress call per block of the safety copy, the last reporting every block done.
    ASSERT_EQ(static_cast<long long>(progress.Calls.size()), BlocksOf(SafetyPath()));
    EXPECT_EQ(progress.Calls.back(), std::make_pair(BlocksOf(SafetyPath()), BlocksOf(SafetyPath())));
}

TEST_F(Maintenance, BackUpOntoTheLiveFileIsRefusedUnderEverySpelling) {
    Start();
    fs::create_symlink(MainPath(), Folder() / "link.db");
    // The refusal quotes the path as the state holds it, not the spelling the caller passed.
    const std::string refusal = "不能覆盖数据库文件 \"" + School->State().MainDbPath + "\"";
    // The same file reached directly, through a "." step, through a ".." step via Web, and through
    // a symlink: each must be recognised as the live file.
    for (const fs::path& target : {MainPath(), Folder() / "Database" / "." / "Orvanta.db",
                                   Folder() / "Web" / ".." / "Database" / "Orvanta.db", Folder() / "link.db"}) {
        ExpectShown(Commands->BackUp(target), TMaintenanceOutcome::Warning, refusal);
    }
    // The refusal leaves even the symlink itself untouched.
    EXPECT_TRUE(fs::is_symlink(Folder() / "link.db"));
    ExpectDatabaseInUse(40);
}

TEST_F(Maintenance, BackUpReplacesAnExistingFileWithAWholeCopy) {
    Start();
    const fs::path target = Folder() / "saved" / "Orvanta_20240305.bak";
    // WriteFile creates the saved folder and an older file that the backup has to replace.
    test::WriteFile(target, "an older backup");
    TProgressLog progress;
    ExpectShown(Commands->BackUp(target, progress.Callback()), TMaintenanceOutcome::Information, "数据库备份完成");
    EXPECT_EQ(CountIn(target, "", "select count(*) from Mark"), 40);
    EXPECT_EQ(JournalModeOf(target, ""), "delete");
    EXPECT_EQ(test::ModeOf(target), 0600u);
    EXPECT_FALSE(fs::exists(CopyInProgressPath(target)));
    EXPECT_FALSE(progress.Calls.empty());
    ExpectDatabaseInUse(40);
}

TEST_F(Maintenance, TheBackupOfAnEncryptedDatabaseOpensOnlyWithItsKey) {
    Start("k1-maintenance");
    const fs::path target = Folder() / "Orvanta_20240305.bak";
    ExpectShown(Commands->BackUp(target), TMaintenanceOutcome::Information, "数据库备份完成");
    EXPECT_FALSE(IsPlainDatabase(target));
    EXPECT_EQ(CountIn(target, "k1-maintenance", "select count(*) from Mark"), 40);
    // Both no key and a wrong key must fail to read the backup.
    EXPECT_ANY_THROW(CountIn(target, "", "select count(*) from Mark"));
    EXPECT_ANY_THROW(CountIn(target, "another key", "select count(*) from Mark"));
}

TEST_F(Maintenance, RestoreRefusesWhatIsNotABackupOfThisSchoolAndChangesNothing) {
    Start("k1-maintenance");
    const struct {
        const char* Name;
        std::function<void(const fs::path&)> Make;
    } cases[] = {
        {"another product", [](const fs::path& file) { MakeVersionedFile(file, "k1-maintenance", "Misc"); }},
        {"another key", [](const fs::path& file) { MakeVersionedFile(file, "k2-maintenance", "Orvanta"); }},
        {"no database", [](const fs::path& file) { test::WriteFile(file, std::string(4096, 'x')); }},
        {"no file", [](const fs::path&) {}},
    };
    // Every case is refused before anything is copied: no safety copy appears, and the source
    // keeps its bytes or its absence.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.Name);
        const fs::path source = Folder() / "candidates" / (std::string(each.Name) + ".bak");
        each.Make(source);
        // The "no file" case creates nothing, so the byte check below runs only for the cases that
        // made a file.
        const bool existed = fs::exists(source);
        const std::string bytes = existed ? test::ReadFile(source) : std::string();
        const TMaintenanceOutcome outcome = Commands->Restore(source);
        EXPECT_EQ(outcome.Type, TMaintenanceOutcome::Warning);
        // The warning begins with the quoted source path as passed in, followed by the refusal
        // word.
        EXPECT_EQ(outcome.Text.rfind("数据库文件 \"" + source.string() + "\" 非法", 0), 0u) << outcome.Text;
        EXPECT_FALSE(outcome.DataChanged);
        EXPECT_FALSE(outcome.ListsReloaded);
        EXPECT_EQ(fs::exists(source), existed);
        if (existed) {
            EXPECT_EQ(test::ReadFile(source), bytes);
        }
        EXPECT_FALSE(fs::exists(SafetyPath()));
    }
    EXPECT_EQ(Classes(), 8u);
    ExpectDatabaseInUse(40);
}

TEST_F(Maintenance, RestoreOfABackupWithTheKeyOpensItAsAtStartUpAndKeepsThePreviousFile) {
    Start("k1-maintenance");
    // The backup lacks an index the start-up adds.
    School->Execute("drop index IX_Mark_CreateDate");
    // The backup is taken at 40 marks and 8 classes; 10 marks and a ninth class are added
    // afterwards, so a restore can be told apart from the live state.
    const fs::path backup = Folder() / "saved" / "Orvanta_20240305.bak";
    fs::create_directories(backup.parent_path());
    ExpectShown(Commands->BackUp(backup), TMaintenanceOutcome::Information, "数据库备份完成");
    AddMarks(10);
    School->AddClass(10, 9, "初一9班");
    School->ReloadLists();
    ASSERT_EQ(Classes(), 9u);

    TProgressLog progress;
    const TMaintenanceOutcome outcome = Commands->Restore(backup, progress.Callback());
    ExpectShown(outcome, TMaintenanceOutcome::Information, "数据库还原完成。");
    EXPECT_TRUE(outcome.DataChanged);
    EXPECT_TRUE(outcome.ListsReloaded);
    EXPECT_EQ(Classes(), 8u);
    // The restored file gets the start-up preparation again, which puts the dropped index back.
    EXPECT_EQ(School->QueryInt("select count(*) from sqlite_master where name=\"IX_Mark_CreateDate\""), 1);
    // One progress call per block of the backup, the file the restore copies.
    EXPECT_EQ(static_cast<long long>(progress.Calls.size()), BlocksOf(backup));
    EXPECT_EQ(test::ModeOf(MainPath()), 0600u);
    // The restored main file is still encrypted with the school's key.
    EXPECT_FALSE(IsPlainDatabase(MainPath()));
    // The previous content is the safety copy now; the backup stays where it was.
    EXPECT_EQ(CountIn(SafetyPath(), "k1-maintenance", "select count(*) from Mark"), 50);
    EXPECT_EQ(CountIn(backup, "k1-maintenance", "select count(*) from Mark"), 40);
    EXPECT_FALSE(fs::exists(CopyInProgressPath(MainPath())));
    ExpectDatabaseInUse(40);
}

TEST_F(Maintenance, RestoreOfTheSafetyCopyConsumesIt) {
    Start();
    ExpectShown(Commands->Clear(), TMaintenanceOutcome::Information, "数据库清空完成");
    // These 5 marks exist only in the cleared database and are gone after the restore, which
    // brings back the 40.
    AddMarks(5);
    const TMaintenanceOutcome outcome = Commands->Restore(SafetyPath());
    ExpectShown(outcome, TMaintenanceOutcome::Information, "数据库还原完成。");
    EXPECT_TRUE(outcome.ListsReloaded);
    EXPECT_EQ(Classes(), 8u);
    EXPECT_FALSE(fs::exists(SafetyPath()));
    // Every leftover in the Database folder starts with one of the two database names; no
    // temporary restore file may remain.
    for (const auto& entry : fs::directory_iterator(Folder() / "Database")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("Orvanta.db", 0) == 0 || name.rfind("Misc.db", 0) == 0) << name;
        EXPECT_EQ(name.find(".restoring"), std::string::npos) << name;
    }
    ExpectDatabaseInUse(40);
}

TEST_F(Maintenance, RestoreOfTheLiveFileItselfDoesNothing) {
    Start();
    // The live path, given directly or through a "." step, is a no-op: no message, no reload, no
    // safety copy.
    for (const fs::path& source : {MainPath(), Folder() / "Database" / "." / "Orvanta.db"}) {
        const TMaintenanceOutcome outcome = Commands->Restore(source);
        EXPECT_EQ(outcome.Type, TMaintenanceOutcome::None) << source;
        EXPECT_EQ(outcome.Text, "");
        EXPECT_FALSE(outcome.ListsReloaded);
    }
    EXPECT_FALSE(fs::exists(SafetyPath()));
    ExpectDatabaseInUse(40);
}

TEST(CopyFileWithProgress, CopiesInBlocksOf2048BytesOverTheOldFile) {
    test::TTempDir dir;
    // Pairs of size and expected block count: 0 bytes gives 0 calls, 2048 gives 1, and 4097 gives
    // 3.
    for (const auto& [size, blocks] : {std::pair<std::size_t, long long>{0, 0}, {2048, 1}, {4097, 3}}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        // A byte pattern that does not repeat every block, so a misplaced or repeated block would
        // change the result.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / 251);
        test::WriteFile(dir / "source", content);
        test::WriteFile(dir / "target", "what was there before");
        TProgressLog progress;
        CopyFileWithProgress(dir / "source", dir / "target", progress.Callback());
        EXPECT_EQ(test::ReadFile(dir / "target"), content);
        ASSERT_EQ(static_cast<long long>(progress.Calls.size()), blocks);
        // Call i reports i + 1 blocks done out of the full count, so the total is known from the
        // first call.
        for (long long i = 0; i < blocks; ++i) EXPECT_EQ(progress.Calls[i], std::make_pair(i + 1, blocks));
        // The mode is 0600 even though the old target was written with the default mode.
        EXPECT_EQ(test::ModeOf(dir / "target"), 0600u);
        EXPECT_FALSE(fs::exists(CopyInProgressPath(dir / "target")));
    }
}

TEST(CopyFileWithProgress, AFailedCopyRaisesAndLeavesTheTargetAsItWas) {
    test::TTempDir dir;
    test::WriteFile(dir / "source", std::string(10000, 's'));
    const struct {
        const char* Name;
        fs::path Source, Target;
        int Error;
        // The full-disk case caps files at 4096 bytes, while the source is 10000, so the copy
        // stops partway through.
        std::uintmax_t SizeLimit;  // 0: none
    } cases[] = {
        {"no source", dir / "missing", dir / "target", ENOENT, 0},
        {"no target folder", dir / "source", dir / "missing" / "target", ENOENT, 0},
        {"full disk", dir / "source", dir / "target", EFBIG, 4096},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.Name);
        test::WriteFile(dir / "target", "what was there before");
        std::optional<test::TFileSizeLimit> full;
        // The limit applies only inside this case and is lifted before the target is read or
        // rewritten.
        if (each.SizeLimit != 0) full.emplace(each.SizeLimit);
        try {
            CopyFileWithProgress(each.Source, each.Target);
            ADD_FAILURE() << "copied";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), each.Error) << error.what();
        }
        full.reset();
        // After any failure the old target is intact and no in-progress file is left.
        EXPECT_EQ(test::ReadFile(dir / "target"), "what was there before");
        EXPECT_FALSE(fs::exists(CopyInProgressPath(each.Target)));
    }
}

// The faults that keep a clear or a restore from writing its copy.
enum class TFault { ReadOnlyFolder, SafetyNameTaken, FullDisk };

// Puts a fault in place for a scope: a read-only Database folder (binding root too), the safety copy's name
// held by a folder with content, or a disk that is full past half the size of sizeOf.
class TFaultInPlace {
public:
    // Sets up one fault per instance. A read-only folder first takes the root binding, so a root
    // run cannot simply write past the mode. A taken safety name puts a non-empty folder where the
    // copy must go. A full disk caps file size at half the size of sizeOf, so for a 2 MB source
    // the copy stops at 1 MB.
    TFaultInPlace(TFault fault, const fs::path& databaseFolder, const fs::path& safetyCopy, const fs::path& sizeOf)
        : Folder_(databaseFolder) {
        switch (fault) {
            case TFault::ReadOnlyFolder:
                ModesBindRoot_.emplace();
                fs::permissions(Folder_, fs::perms::owner_read | fs::perms::owner_exec);
                break;
            case TFault::SafetyNameTaken:
                test::WriteFile(safetyCopy / "kept" / "file", "a folder is no file");
                break;
            case TFault::FullDisk:
                Full_.emplace(fs::file_size(sizeOf) / 2);
                break;
        }
    }
    // Lifting on scope exit lets every check after the fault's block run on a disk and folder that
    // accept writes again.
    ~TFaultInPlace() { Lift(); }
    // False only for the read-only case when the root binding did not take effect; the tests then
    // skip.
    bool Possible() const { return !ModesBindRoot_ || ModesBindRoot_->Active(); }
    // Removes the size limit first, then restores the folder's owner permissions before dropping
    // nothing else.
    void Lift() {
        Full_.reset();
        if (ModesBindRoot_) {
            ModesBindRoot_.reset();
            fs::permissions(Folder_, fs::perms::owner_all);
        }
    }

private:
    fs::path Folder_;
    std::optional<test::TModesBindRoot> ModesBindRoot_;
    std::optional<test::TFileSizeLimit> Full_;
};

// Gives each instantiation a readable name in place of its index.
std::string FaultName(const ::testing::TestParamInfo<TFault>& info) {
    switch (info.param) {
        case TFault::ReadOnlyFolder: return "ReadOnlyFolder";
        case TFault::SafetyNameTaken: return "SafetyNameTaken";
        case TFault::FullDisk: return "FullDisk";
    }
    return "Unknown";
}

class MaintenanceFault : public Maintenance, public ::testing::WithParamInterface<TFault> {};

// Enough marks that the copies are far larger than the engine's own small writes (the -shm file is 32 KiB).
constexpr int kManyMarks = 20000;

using ClearFault = MaintenanceFault;

// Twenty thousand marks checkpointed into the main file, so the fault stops the safety copy and
// not the engine's own writes.
TEST_P(ClearFault, WithoutItsSafetyCopyTheDatabaseStaysAsItWas) {
    Start({}, kManyMarks);
    Checkpoint();
    TMaintenanceOutcome outcome;
    {
        TFaultInPlace fault(GetParam(), Folder() / "Database", SafetyPath(), MainPath());
        if (!fault.Possible()) GTEST_SKIP() << "the kernel keeps root's file-mode override";
        outcome = Commands->Clear();
    }
    ExpectFailure(outcome, kClearFailedPrefix);
    EXPECT_EQ(Classes(), 8u);
    // The safety name holds no regular file: it is absent, or it is still the folder the fault
    // made.
    EXPECT_FALSE(fs::is_regular_file(SafetyPath()));
    EXPECT_FALSE(fs::exists(CopyInProgressPath(SafetyPath())));
    ExpectDatabaseInUse(kManyMarks);
}

INSTANTIATE_TEST_SUITE_P(Faults, ClearFault,
                         ::testing::Values(TFault::ReadOnlyFolder, TFault::SafetyNameTaken, TFault::FullDisk), FaultName);

// A restore whose replacement cannot be written, from a backup elsewhere and from the safety copy.
class RestoreFault : public Maintenance, public ::testing::WithParamInterface<std::pair<TFault, bool>> {};

TEST_P(RestoreFault, PutsThePreviousDatabaseBack) {
    // fromSafetyCopy picks the source: the safety copy a clear just made, or a backup in the saved
    // folder; either way it holds kManyMarks marks.
    const auto [kind, fromSafetyCopy] = GetParam();
    Start({}, kManyMarks);
    fs::path source = Folder() / "saved" / "Orvanta_20240305.bak";
    long long sourceMarks = kManyMarks;
    if (fromSafetyCopy) {
        ExpectShown(Commands->Clear(), TMaintenanceOutcome::Information, "数据库清空完成");
        source = SafetyPath();
    } else {
        fs::create_directories(source.parent_path());
        ExpectShown(Commands->BackUp(source), TMaintenanceOutcome::Information, "数据库备份完成");
    }
    AddMarks(3);
    // Three marks added to what is live now: 3 after a clear, 20003 otherwise. The failed restore
    // must leave exactly this.
    const long long liveMarks = Marks();
    Checkpoint();
    TMaintenanceOutcome outcome;
    {
        // The full-disk limit is half the source's size, so the copy of the replacement fails
        // partway through.
        TFaultInPlace fault(kind, Folder() / "Database", SafetyPath(), source);
        if (!fault.Possible()) GTEST_SKIP() << "the kernel keeps root's file-mode override";
        outcome = Commands->Restore(source);
    }
    ExpectFailure(outcome, kRestoreFailedPrefix);
    // The source is opened without a key, as the tests that build it use no key.
    EXPECT_EQ(CountIn(source, "", "select count(*) from Mark"), sourceMarks) << "the source is kept";
    EXPECT_FALSE(fs::exists(CopyInProgressPath(MainPath())));
    ExpectDatabaseInUse(liveMarks);
}

// Reuses FaultName for the fault and appends the source kind, giving names such as
// FullDiskFromTheSafetyCopy.
std::string RestoreFaultName(const ::testing::TestParamInfo<std::pair<TFault, bool>>& info) {
    return FaultName(::testing::TestParamInfo<TFault>(info.param.first, info.index)) +
           (info.param.second ? "FromTheSafetyCopy" : "FromABackup");
}

// Three faults on a restore from a backup; the safety-copy source is paired with the full disk
// only.
INSTANTIATE_TEST_SUITE_P(Faults, RestoreFault,
                         ::testing::Values(std::make_pair(TFault::ReadOnlyFolder, false),
                                           std::make_pair(TFault::SafetyNameTaken, false),
                                           std::make_pair(TFault::FullDisk, false),
                                           std::make_pair(TFault::FullDisk, true)),
                         RestoreFaultName);

}  // namespace
}  // namespace orvanta
