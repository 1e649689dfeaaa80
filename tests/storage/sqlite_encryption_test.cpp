// Page encryption: keyed files, wrong keys, plain files encrypted on open, keyed backups.
#include <sqlcipher/sqlite3.h>
#include <gtest/gtest.h>

#include "storage/sqlite_db.h"
#include "storage_test_helpers.h"

namespace orvanta {
namespace {

// Opens TSQLite3DB files with and without a key and checks the raw bytes on disk with the test
// helpers. A keyed file has no plain SQLite header and none of its row text in the clear. A wrong
// key fails with SQLITE_NOTADB and leaves the file as it was. A plain file opened with a key
// becomes encrypted and keeps its rows, journal mode and autoincrement counter. A backup copy is
// written with the key of its source. kKey is the key that all of these tests share.
const std::string kKey = "k3y-for-tests";

// Inserts the rows inside one transaction, each name bound as a parameter. The shared text prefix
// lets a test search the raw file for row text.
void FillRows(TSQLite3DB& db, int rows) {
    db.Execute("Create Table Names ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Name] VARCHAR(20))");
    db.BeginTransaction();
    for (int row = 0; row < rows; ++row) db.Execute("Insert Into Names (Name) Values (?)", {"名字" + std::to_string(row)});
    db.CommitTransaction();
}

TEST(SqliteEncryption, KeyedFileIsUnreadableWithoutTheKey) {
    test::TTempDir dir;
    const auto file = dir / "keyed.db";
    {
        // The second argument is the busy timeout, as BusyTimeout() shows in the connection tests.
        TSQLite3DB db(file.string(), 1000, kKey);
        db.Open();
        FillRows(db, 10);
    }
    EXPECT_FALSE(test::HasPlainSqliteHeader(file));
    // The row text must not appear anywhere in the raw bytes.
    EXPECT_EQ(test::ReadFile(file).find("名字"), std::string::npos);
    {
        TSQLite3DB db(file.string(), 1000, kKey);
        db.Open();
        EXPECT_EQ(db.QueryInt64("Select count(*) From Names"), 10);
    }
    TSQLite3DB wrong(file.string(), 1000, "another key");
    try {
        wrong.Open();
        ADD_FAILURE() << "a wrong key opened the file";
    } catch (const ESQLite3& error) {
        EXPECT_EQ(error.ErrorCode, SQLITE_NOTADB);
        // The error message must not contain the key that was tried.
        EXPECT_EQ(std::string(error.what()).find("another key"), std::string::npos);
    }
    // A failed Open leaves the object disconnected.
    EXPECT_FALSE(wrong.Connected());
    // The failed attempts left the file as it was.
    TSQLite3DB again(file.string(), 1000, kKey);
    again.Open();
    EXPECT_EQ(again.QueryInt64("Select count(*) From Names"), 10);
}

TEST(SqliteEncryption, PlainFileIsEncryptedOnOpenWithoutLosingRows) {
    // Runs once with a rollback journal and once in WAL mode, because the keyed open must keep
    // either journal mode.
    for (bool wal : {false, true}) {
        test::TTempDir dir;
        const auto file = dir / "plain.db";
        {
            TSQLite3DB db(file.string(), 1000, "");
            db.Open();
            FillRows(db, 500);
            db.Execute("Create Index NamesByName On Names (Name)");
            // WAL is turned on after the rows are written, so the file is in WAL mode when it is
            // reopened with the key.
            if (wal) db.SetWalMode(true);
        }
        // Precondition: the file really is plain before the keyed open.
        ASSERT_TRUE(test::HasPlainSqliteHeader(file));
        {
            TSQLite3DB db(file.string(), 1000, kKey);
            db.Open();
            EXPECT_EQ(db.QueryInt64("Select count(*) From Names"), 500);
            EXPECT_EQ(db.JournalMode(), wal ? "wal" : "delete");
            db.Execute("Insert Into Names (Name) Values ('new')");
            // The insert after the 500 copied rows takes ID 501.
            EXPECT_EQ(db.QueryInt64("Select max(ID) From Names"), 501) << "autoincrement kept";
        }
        EXPECT_FALSE(test::HasPlainSqliteHeader(file));
        // The side file with the .encrypting suffix is gone once the keyed open has succeeded.
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".encrypting"));
        TSQLite3DB plainReader(file.string(), 1000, "");
        plainReader.Open();
        // Open without a key succeeds here. Only the first query on the encrypted pages throws.
        EXPECT_THROW(plainReader.QueryInt64("Select count(*) From Names"), ESQLite3);
    }
}

TEST(SqliteEncryption, FileThatIsNoDatabaseStaysUntouched) {
    test::TTempDir dir;
    const auto file = dir / "text.db";
    // 4096 bytes of one letter, which is not a database.
    const std::string content(4096, 'x');
    test::WriteFile(file, content);
    TSQLite3DB db(file.string(), 0, kKey);
    EXPECT_THROW(db.Open(), ESQLite3);
    // A failed keyed open leaves a file that is not a database byte for byte as it was.
    EXPECT_EQ(test::ReadFile(file), content);
}

TEST(SqliteEncryption, BackupCarriesTheSourceKey) {
    test::TTempDir dir;
    struct Case {
        std::string Key;
        bool CopyIsPlain;
    };
    // A keyed source must give an encrypted copy, and a source with an empty key a plain copy.
    // File names carry the key length, 13 or 0, so the two cases never share a file.
    for (const Case& testCase : {Case{kKey, false}, Case{"", true}}) {
        const auto source = dir / ("source" + std::to_string(testCase.Key.size()) + ".db");
        const auto copy = dir / ("copy" + std::to_string(testCase.Key.size()) + ".db");
        TSQLite3DB db(source.string(), 1000, testCase.Key);
        db.Open();
        FillRows(db, 300);
        long long total = 0, remaining = -1;
        // The callback keeps the last total and remaining values it was given. When the backup
        // ends, remaining must have reached 0.
        int result = db.BackupTo(copy.string(), [&](long long t, long long r) { total = t, remaining = r; }, 0, 5);
        EXPECT_EQ(result, SQLITE_DONE);
        EXPECT_GT(total, 0);
        EXPECT_EQ(remaining, 0);
        EXPECT_EQ(test::HasPlainSqliteHeader(copy), testCase.CopyIsPlain);
        // The copy opens with the same key as its source.
        TSQLite3DB reader(copy.string(), 1000, testCase.Key);
        reader.Open();
        EXPECT_EQ(reader.QueryInt64("Select count(*) From Names"), 300);
    }
}

TEST(SqliteEncryption, BackupToAnUnopenableDestinationReturnsTheOpenResult) {
    test::TTempDir dir;
    TSQLite3DB db((dir / "s.db").string(), 1000, kKey);
    db.Open();
    FillRows(db, 3);
    // A destination in a folder that does not exist returns SQLITE_CANTOPEN instead of throwing. A
    // null progress callback is accepted.
    EXPECT_EQ(db.BackupTo((dir / "missing/folder/copy.db").string(), nullptr, 0, 50), SQLITE_CANTOPEN);
}

}  // namespace
}  // namespace orvanta
