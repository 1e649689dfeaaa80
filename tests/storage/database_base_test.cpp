// The application database base: safe operations, batches, clear, compact, backup and validation.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "base/program_log.h"
#include "storage/database_base.h"
#include "storage_test_helpers.h"

namespace orvanta {
namespace {

// The same key opens the fixture's encrypted database and the plain TSQLite3DB connections that
// read its copies.
const std::string kKey = "app-key";

// Each test starts in a fresh temporary folder. DBVersion holds one row and Grade holds two rows
// with IDs 1 and 2, and the tests' counts and IDs depend on this.
class DatabaseBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log must exist before the database, which receives only its raw pointer.
        Log = std::make_unique<TLogFile>(Dir / "Log", "orvanta-test");
        Db = std::make_unique<TSqliteDataBase>((Dir / "Main.db").string(), 1000, "MutexTest", kKey, Log.get());
        // ASSERT_TRUE stops the test here when the schema batch fails, so no test runs against a
        // half-built database.
        ASSERT_TRUE(Db->ExecuteBatch({
            "Create Table DBVersion ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Name] VARCHAR(20), [UpdateDate] REAL);",
            "Create Table Grade ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Name] VARCHAR(20));",
            "Insert Into DBVersion (Name, UpdateDate) Values (\"Orvanta\", julianday(\"now\"));",
            "Insert Into Grade (Name) Values (\"一年级\");",
            "Insert Into Grade (Name) Values (\"二年级\");",
        }));
    }
    // Every file in the log folder is joined into one string, so tests can find a message without
    // knowing which file holds it.
    std::string LogText() const { return test::ReadLogFolder(Dir / "Log"); }
    // What the console would show: a refused file's message is kept in Errors.
    bool Validate(const std::filesystem::path& path) {
        // Ok and an empty Message must always go together, so every refusal carries a reason for
        // Errors.
        TStorageResult result = Db->ValidateFile(path.string(), "Orvanta");
        EXPECT_EQ(result.Ok, result.Message.empty());
        if (!result) Errors.push_back(result.Message);
        return result.Ok;
    }

    // Members are destroyed in reverse order: Db closes before the log it points to is freed and
    // before Dir removes the folder.
    test::TTempDir Dir;
    std::unique_ptr<TLogFile> Log;
    std::vector<std::string> Errors;
    std::unique_ptr<TSqliteDataBase> Db;
};

// Each Safe call catches its own error and logs it. A bad statement gives 0, an empty string,
// nullptr or false instead of throwing.
TEST_F(DatabaseBaseTest, SafeOperationsLogAndReturnNeutralValues) {
    EXPECT_TRUE(Db->ExecuteSafe("Insert Into Grade (Name) Values (\"三年级\")"));
    EXPECT_EQ(Db->QueryInt64Safe("Select count(*) From Grade"), 3);
    EXPECT_EQ(Db->QueryTextSafe("Select Name From Grade Where ID = 3"), "三年级");

    EXPECT_EQ(Db->QueryInt64Safe("Selec count(*) From Grade"), 0);
    EXPECT_NE(LogText().find("near \"Selec\": syntax error"), std::string::npos);
    EXPECT_EQ(Db->QueryTextSafe("Select Name From Nowhere"), "");
    EXPECT_EQ(Db->QuerySafe("Select * From Nowhere", true), nullptr);
    // ID 1 is already taken by "一年级", so the insert breaks the primary key.
    EXPECT_FALSE(Db->ExecuteSafe("Insert Into Grade (ID) Values (1)"));
    EXPECT_NE(LogText().find("UNIQUE constraint failed: Grade.ID"), std::string::npos);
    // No failed call leaves a transaction open behind it.
    EXPECT_FALSE(Db->Connection().InTransaction());
}

// An empty list and statements that are only whitespace both succeed.
TEST_F(DatabaseBaseTest, BatchRollsBackWhenTheThirdStatementFails) {
    EXPECT_TRUE(Db->ExecuteBatch({}));
    EXPECT_TRUE(Db->ExecuteBatch({"", "   ", "\t"}));
    // The third statement fails, so the first two are undone: the count stays at 2 and row 1 keeps
    // its name.
    EXPECT_FALSE(Db->ExecuteBatch({
        "Insert Into Grade (Name) Values (\"三年级\");",
        "  Update Grade Set Name = \"改\" Where ID = 1;  ",
        "Insert Into Missing Values (1);",
        "Insert Into Grade (Name) Values (\"四年级\");",
    }));
    EXPECT_NE(LogText().find("SQLite3 Error 1 - no such table: Missing"), std::string::npos);
    EXPECT_EQ(Db->QueryInt64Safe("Select count(*) From Grade"), 2);
    EXPECT_EQ(Db->QueryTextSafe("Select Name From Grade Where ID = 1"), "一年级");
    // A depth of 0 shows that the failed batch closed its transaction.
    EXPECT_EQ(Db->Connection().TransactionDepth(), 0);
    // With the second argument set, the same single insert succeeds and the count goes from 2 to
    // 3.
    EXPECT_TRUE(Db->ExecuteBatch({"Insert Into Grade (Name) Values (\"三年级\");"}, true));
    EXPECT_EQ(Db->QueryInt64Safe("Select count(*) From Grade"), 3);
}

// After ClearData, the next insert gets ID 1 rather than 3. This shows that the autoincrement
// counter was reset, while DBVersion kept its row.
TEST_F(DatabaseBaseTest, ClearDataKeepsDBVersionAndResetsAutoincrement) {
    ASSERT_TRUE(Db->ClearData().Ok);
    EXPECT_EQ(Db->QueryInt64Safe("Select count(*) From Grade"), 0);
    EXPECT_EQ(Db->QueryInt64Safe("Select count(*) From DBVersion"), 1);
    ASSERT_TRUE(Db->ExecuteSafe("Insert Into Grade (Name) Values (\"新\")"));
    EXPECT_EQ(Db->QueryInt64Safe("Select ID From Grade"), 1);
}

// Each case gets its own file in the fixture's folder and writes to the shared log. A database
// with no tables is refused with a message that names its path. In the other case, the trigger's
// Raise(Abort) comes back as error 19 with the trigger's text.
TEST_F(DatabaseBaseTest, ClearDataReturnsWhyItFailed) {
    struct TCase {
        const char* File;
        std::function<void(TSQLite3DB&)> Prepare;
        std::string Message;
    };
    const TCase cases[] = {
        {"empty.db", [](TSQLite3DB&) {}, "数据库 \"" + (Dir / "empty.db").string() + "\" 中没有数据表。"},
        {"kept.db",
         [](TSQLite3DB& db) {
             // The second table refuses the delete, so the first one's delete is rolled back too.
             db.Execute("Create Table Grade ([Name] TEXT)");
             db.Execute("Insert Into Grade Values ('一年级')");
             db.Execute("Create Table Note ([T] TEXT)");
             db.Execute("Insert Into Note Values ('keep')");
             db.Execute("Create Trigger NoDelete Before Delete On Note Begin Select Raise(Abort, 'kept'); End");
         },
         "SQLite3 Error 19 - kept"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        // The lock name is empty here, unlike the fixture's "MutexTest".
        TSqliteDataBase db((Dir / c.File).string(), 1000, "", kKey, Log.get());
        c.Prepare(db.Connection());
        const TStorageResult result = db.ClearData();
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Message, c.Message);
        EXPECT_FALSE(db.Connection().InTransaction());
        // Only kept.db has rows, so only that case can show the rollback and the logged message.
        if (std::string(c.File) == "kept.db") {
            EXPECT_EQ(db.Connection().QueryInt64("Select count(*) From Grade"), 1);
            EXPECT_NE(LogText().find(c.Message), std::string::npos);
        }
    }
}

// The progress callback is called once with (0, 0) and last with done equal to total. The copy is
// encrypted and opens with kKey in delete mode, while the source stays in WAL.
TEST_F(DatabaseBaseTest, BackupValidateAndCompactInWalMode) {
    Db->Connection().SetWalMode(true);
    const auto copy = Dir / "copy.db";
    std::vector<std::pair<long long, long long>> steps;
    const TStorageResult backup =
        Db->BackupToFile(copy.string(), [&](long long done, long long total) { steps.emplace_back(done, total); });
    ASSERT_TRUE(backup.Ok) << backup.Message;
    EXPECT_TRUE(backup.Message.empty());
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.front(), std::make_pair(0LL, 0LL));  // told before the copy starts
    EXPECT_GT(steps.back().second, 0);
    EXPECT_EQ(steps.back().first, steps.back().second);  // and once every page is copied
    EXPECT_EQ(Db->Connection().JournalMode(), "wal");
    EXPECT_FALSE(test::HasPlainSqliteHeader(copy));
    {
        // The inner scope closes the reader before Validate opens the same copy.
        TSQLite3DB reader(copy.string(), 1000, kKey);
        reader.Open();
        EXPECT_EQ(reader.JournalMode(), "delete");
        EXPECT_EQ(reader.QueryInt64("Select count(*) From Grade"), 2);
    }
    EXPECT_TRUE(Validate(copy));
    EXPECT_TRUE(Errors.empty());

    // The folder does not exist, so the backup fails with error 14 and leaves the source's journal
    // mode unchanged.
    const TStorageResult refused = Db->BackupToFile((Dir / "no/folder/copy.db").string());
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Message, "SQLite3 Error 14 - unable to open database file");
    EXPECT_EQ(Db->Connection().JournalMode(), "wal");

    // Compact leaves the journal mode, the rows and the lock name as they were.
    ASSERT_TRUE(Db->Compact().Ok);
    EXPECT_EQ(Db->Connection().JournalMode(), "wal");
    EXPECT_EQ(Db->QueryInt64Safe("Select count(*) From Grade"), 2);
    EXPECT_EQ(Db->Connection().LockName(), "MutexTest");
}

// There are three kinds of refusal. A DBVersion with a second row gets the short message with no
// detail. A file that is not a database gets the engine error after CRLF, and the error is also
// logged. A missing file gets a "Cannot open file" detail.
TEST_F(DatabaseBaseTest, ValidateFileTellsWhyAFileIsRefused) {
    const auto other = Dir / "misc.db";
    {
        TSQLite3DB misc(other.string(), 1000, kKey);
        misc.Open();
        misc.Execute("Create Table DBVersion ([ID] INTEGER PRIMARY KEY, [Name] VARCHAR(20), [UpdateDate] REAL)");
        misc.Execute("Insert Into DBVersion Values (1, 'Orvanta', 1)");
        misc.Execute("Insert Into DBVersion Values (2, 'Misc', 2)");
    }
    EXPECT_FALSE(Validate(other));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "数据库文件 \"" + other.string() + "\" 非法。");

    const auto text = Dir / "notes.db";
    // 2048 bytes of text are not a database of any kind.
    test::WriteFile(text, std::string(2048, 'n'));
    EXPECT_FALSE(Validate(text));
    ASSERT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Errors[1], "数据库文件 \"" + text.string() +
                             "\" 非法：\r\nSQLite3 Error 26 - file is encrypted or is not a database");
    EXPECT_NE(LogText().find("file is encrypted or is not a database"), std::string::npos);

    const auto missing = Dir / "missing.db";
    EXPECT_FALSE(Validate(missing));
    // Validation must not create the file it was asked to check.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(Errors.back(), "数据库文件 \"" + missing.string() + "\" 非法：\r\nCannot open file " + missing.string());

    // An unencrypted candidate is encrypted in place with the application key.
    const auto plain = Dir / "plain.db";
    {
        TSQLite3DB db(plain.string(), 0, "");
        db.Open();
        db.Execute("Create Table DBVersion ([Name] VARCHAR(20), [UpdateDate] REAL)");
        db.Execute("Insert Into DBVersion Values ('Orvanta', 1)");
    }
    // A single "Orvanta" row is accepted, and afterwards the file no longer has a plain header.
    EXPECT_TRUE(Validate(plain));
    EXPECT_FALSE(test::HasPlainSqliteHeader(plain));
}

// Four threads each run 100 rounds, and each round adds one row through ExecuteSafe and one
// through the batch: 4 × 100 × 2 = 800 rows, with no call failing.
TEST_F(DatabaseBaseTest, ExecuteSafeFromManyThreads) {
    Db->Connection().Execute("PRAGMA synchronous=OFF;");
    ASSERT_TRUE(Db->ExecuteSafe("Create Table Hits ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [T] INTEGER)"));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int id = 0; id < 4; ++id) {
        threads.emplace_back([&, id] {
            for (int round = 0; round < 100; ++round) {
                if (!Db->ExecuteSafe("Insert Into Hits (T) Values (" + std::to_string(id) + ")")) ++failures;
                // The Update finds row 1 but changes nothing, so the batch runs two writes in one
                // transaction and adds exactly one row.
                if (!Db->ExecuteBatch({"Update Hits Set T = T Where ID = 1;", "Insert Into Hits (T) Values (9);"})) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Db->QueryInt64Safe("Select count(*) From Hits"), 800);
}

}  // namespace
}  // namespace orvanta
