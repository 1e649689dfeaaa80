// What the storage layer does for a power cut, a full disk and other accounts on the machine: fully
// synchronous commits on every connection, the main file in WAL from its first statement, database files
// for the program's user alone, and all-or-nothing transactions and encryption when the disk fills.
#include <gtest/gtest.h>

#include <set>

#include "disk_faults.h"
#include "storage/misc_db.h"
#include "storage/read_pool.h"
#include "storage_test_helpers.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

constexpr long long kFullSynchronous = 2;  // PRAGMA synchronous: 1 NORMAL, 2 FULL

std::string KeyName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param.empty() ? "Plain" : "Encrypted";
}

// Both databases with and without a key.
class Durability : public ::testing::TestWithParam<std::string> {
protected:
    std::unique_ptr<TDBOrvanta> OpenMain() {
        return std::make_unique<TDBOrvanta>((Dir / "Orvanta.db").string(), GetParam(), nullptr);
    }
    static void ExpectMode(TSQLite3DB& connection, const char* journal, const std::string& when) {
        EXPECT_EQ(connection.JournalMode(), journal) << when;
        EXPECT_EQ(connection.QueryInt64("PRAGMA synchronous;"), kFullSynchronous) << when;
    }

    test::TTempDir Dir;
};

TEST_P(Durability, EveryConnectionCommitsFullySynchronous) {
    TDBMisc misc((Dir / "Misc.db").string(), GetParam(), nullptr);
    misc.CreateSchema();
    ExpectMode(misc.Connection(), "delete", "Misc.db");

    auto main = OpenMain();
    ExpectMode(main->Connection(), "wal", "the main file as it is opened, before its schema");
    main->CreateSchema();
    main->OpenReaders(2);
    ExpectMode(main->Connection(), "wal", "with readers");
    TSQLite3DB* reader = main->Readers()->Acquire();
    ExpectMode(*reader, "wal", "a reader (a checkpoint at its close writes the file)");
    main->Readers()->Release(reader);

    // The maintenance steps reconnect and switch the journal mode; without readers nothing else puts
    // the level back.
    main->CloseReaders();
    ASSERT_TRUE(main->Compact());
    ExpectMode(main->Connection(), "wal", "after compacting");
    ASSERT_TRUE(main->BackupToFile((Dir / "copy.db").string()));
    ExpectMode(main->Connection(), "wal", "after a backup");
    main.reset();

    main = OpenMain();  // an existing file
    ExpectMode(main->Connection(), "wal", "reopened");
}

// Under the runner's umask 022 the engine would make its files 0644; the journal files follow the
// database file's mode.
TEST_P(Durability, DatabaseFilesAreTheOwnersAlone) {
    test::TScopedUmask mask(022);
    auto main = OpenMain();
    main->CreateSchema();
    TDBMisc misc((Dir / "Misc.db").string(), GetParam(), nullptr);
    misc.CreateSchema();
    for (const char* file : {"Orvanta.db", "Orvanta.db-wal", "Orvanta.db-shm", "Misc.db"})
        EXPECT_EQ(test::ModeOf(Dir / file), 0600u) << file;
    ASSERT_TRUE(main->BackupToFile((Dir / "copy.db").string()));
    EXPECT_EQ(test::ModeOf(Dir / "copy.db"), 0600u);
}

// A full disk (a file size limit at the size the file has) stops commits part way through; each one
// either commits whole or leaves nothing, nothing committed is lost, the file stays whole, and once
// there is room again the same connection commits.
TEST_P(Durability, CommitsOnAFullDiskAreAllOrNothing) {
    auto main = OpenMain();
    main->CreateSchema();
    TSQLite3DB& connection = main->Connection();
    connection.Execute("create table Probe(Tag integer not null, Part integer not null, Payload blob)");
    auto submit = [&](int tag) {
        TLockedTransaction transaction(connection, TTransactionKind::Immediate);
        for (int part = 0; part < 5; ++part)
            connection.Execute("insert into Probe values(?, ?, randomblob(900))", {SqlInt(tag), SqlInt(part)});
        transaction.Commit();
    };
    std::set<int> committed, refused;
    int tag = 0;
    for (; tag < 20; ++tag) {
        submit(tag);
        committed.insert(tag);
    }
    // Everything in the main file, the log empty: the disk is full once the main file would grow.
    connection.Execute("PRAGMA wal_checkpoint(TRUNCATE);");
    {
        test::TFileSizeLimit full(fs::file_size(Dir / "Orvanta.db"));
        for (; tag < 300 && refused.size() < 5; ++tag) {
            try {
                submit(tag);
                committed.insert(tag);
            } catch (const ESQLite3&) {
                refused.insert(tag);
            }
        }
    }
    ASSERT_FALSE(refused.empty()) << "the limit never stopped a commit";
    for (const int end = tag + 10; tag < end; ++tag) {
        EXPECT_NO_THROW(submit(tag)) << "with room again, tag " << tag;
        committed.insert(tag);
    }
    main.reset();

    TSQLite3DB check((Dir / "Orvanta.db").string(), 1000, GetParam());
    check.Open();
    EXPECT_EQ(check.QueryText("PRAGMA integrity_check;"), "ok");
    for (int each : committed) EXPECT_EQ(check.QueryInt64("select count(*) from Probe where Tag=" + std::to_string(each)), 5) << each;
    for (int each : refused) EXPECT_EQ(check.QueryInt64("select count(*) from Probe where Tag=" + std::to_string(each)), 0) << each;
    EXPECT_EQ(check.QueryInt64("select count(*) from Probe"), static_cast<long long>(committed.size()) * 5);
}

INSTANTIATE_TEST_SUITE_P(KeyOrNot, Durability, ::testing::Values(std::string(), std::string("k3y-for-durability")),
                         KeyName);

void FillPlainFile(const fs::path& file, int rows) {
    TSQLite3DB db(file.string(), 1000, "");
    db.Open();
    db.Execute("create table Names(ID integer primary key autoincrement, Name text, Payload blob)");
    db.BeginTransaction();
    for (int row = 0; row < rows; ++row)
        db.Execute("insert into Names(Name, Payload) values(?, randomblob(500))", {"名字" + std::to_string(row)});
    db.CommitTransaction();
}

// The encrypted file takes the plain file's place with the plain file's mode: the program's 0600 for a
// file it made, an operator's own choice otherwise.
TEST(DurableEncryption, TheEncryptedFileKeepsThePlainFilesMode) {
    test::TScopedUmask mask(022);
    test::TTempDir dir;
    for (unsigned mode : {0600u, 0640u}) {
        const fs::path file = dir / ("plain" + std::to_string(mode) + ".db");
        FillPlainFile(file, 20);
        fs::permissions(file, static_cast<fs::perms>(mode));
        TSQLite3DB keyed(file.string(), 1000, "later key");
        keyed.Open();
        EXPECT_EQ(keyed.QueryInt64("select count(*) from Names"), 20);
        EXPECT_FALSE(test::HasPlainSqliteHeader(file));
        EXPECT_EQ(test::ModeOf(file), mode);
        EXPECT_FALSE(fs::exists(file.string() + ".encrypting"));
    }
}

// A disk that fills while the plain file is exported leaves the plain file as it was and no part of the
// encrypted one; with room again the next open encrypts it.
TEST(DurableEncryption, AFullDiskLeavesThePlainFileWhole) {
    test::TTempDir dir;
    const fs::path file = dir / "plain.db";
    FillPlainFile(file, 400);
    const std::string before = test::ReadFile(file);
    {
        test::TFileSizeLimit full(64 * 1024);
        TSQLite3DB keyed(file.string(), 1000, "later key");
        EXPECT_THROW(keyed.Open(), ESQLite3);
    }
    EXPECT_EQ(test::ReadFile(file), before);
    for (const char* leftover : {".encrypting", ".encrypting-journal", "-journal", "-wal"})
        EXPECT_FALSE(fs::exists(file.string() + leftover)) << leftover;

    TSQLite3DB keyed(file.string(), 1000, "later key");
    keyed.Open();
    EXPECT_FALSE(test::HasPlainSqliteHeader(file));
    EXPECT_EQ(keyed.QueryInt64("select count(*) from Names"), 400);
    EXPECT_EQ(keyed.QueryText("PRAGMA integrity_check;"), "ok");
}

}  // namespace
}  // namespace orvanta
