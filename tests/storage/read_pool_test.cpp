// Reads on the pool of WAL readers: a consistent snapshot while a submission commits, no waiting for a
// writer, maintenance with the readers open, and encrypted files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "storage/read_pool.h"
#include "storage/read_transaction.h"
#include "storage_test_helpers.h"

namespace orvanta {
namespace {

// Builds, for each parameter, a new database in a temporary folder with its schema, one Grade row
// and a pool of two readers. The tests then check how TReadTransaction leases those readers beside
// the writing connection, and how maintenance and closing treat the pool. The parameter is passed
// to TDBOrvanta as the key, so every test runs once as the Plain instance and once as the
// Encrypted one. Tests that wait on another thread use bounded waits, so a hang fails the test
// instead of stalling the suite.
class ReadPoolTest : public ::testing::TestWithParam<std::string> {
protected:
    // The log is created first because the database takes its raw pointer. The row is inserted
    // before OpenReaders, so every reader has a non-zero count to return.
    void SetUp() override {
        Log = std::make_unique<TLogFile>(Dir.Path() / "Log", "orvanta");
        Db = std::make_unique<TDBOrvanta>((Dir.Path() / "Orvanta.db").string(), GetParam(), Log.get());
        Db->CreateSchema();
        Db->Connection().Execute("insert into Grade(Name,SchoolSystemID,ViewIndex,Visibled) values(\"初一\",1,1,1)");
        // Two readers are fewer than the eight threads in MoreReadsThanReadersWaitForAFreeOne, so
        // leases there must queue.
        Db->OpenReaders(2);
    }
    // Runs the count on whichever connection it is given, so a test can compare the writer's view
    // with a reader's view.
    long long GradeCount(TSQLite3DB& connection) { return connection.QueryInt64("select count(*) from Grade"); }

    // Members are destroyed in reverse order: Db closes before Log, and the temporary folder is
    // removed last, after both files are released.
    test::TTempDir Dir;
    std::unique_ptr<TLogFile> Log;
    std::unique_ptr<TDBOrvanta> Db;
};

TEST_P(ReadPoolTest, FileIsInWalModeWithFullSynchronousCommits) {
    EXPECT_EQ(Db->Connection().JournalMode(), "wal");
    // In SQLite, a synchronous value of 2 is the FULL level.
    EXPECT_EQ(Db->Connection().QueryInt64("PRAGMA synchronous;"), 2);
    ASSERT_NE(Db->Readers(), nullptr);
}

TEST_P(ReadPoolTest, ReadsOnAReaderNotTheWritingConnection) {
    TReadTransaction read(*Db);
    EXPECT_NE(&read.Connection(), &Db->Connection());
    // The reader refuses a write with ESQLite3, which the test takes as proof that it is
    // query-only.
    EXPECT_THROW(read.Connection().Execute("delete from Grade"), ESQLite3);  // readers are query-only
}

TEST_P(ReadPoolTest, ReadSeesOneSnapshotWhileAWriteCommitsBesideIt) {
    const long long before = GradeCount(Db->Connection());
    TReadTransaction read(*Db);
    // This read runs before the writer starts, so the snapshot of the open read holds the state
    // before the insert.
    EXPECT_EQ(GradeCount(read.Connection()), before);

    // The writer neither waits for the open read nor shows it a half-done state.
    auto writer = std::async(std::launch::async, [&] {
        TLockedTransaction write(Db->Connection(), TTransactionKind::Immediate);
        Db->Connection().Execute("insert into Grade(Name,SchoolSystemID,ViewIndex,Visibled) values(\"初二\",1,2,1)");
        write.Commit();
    });
    // If the commit blocked on the open read, the five-second limit fails the test instead of
    // hanging it.
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // get rethrows any exception raised on the writer thread.
    writer.get();
    // The row has committed, yet the open read still counts the old total.
    EXPECT_EQ(GradeCount(read.Connection()), before);
    // Commit ends the read and returns its reader to the pool, so the next transaction starts a
    // fresh snapshot and counts before + 1.
    read.Commit();

    TReadTransaction next(*Db);
    EXPECT_EQ(GradeCount(next.Connection()), before + 1);
}

TEST_P(ReadPoolTest, MoreReadsThanReadersWaitForAFreeOne) {
    std::atomic<int> done{0};
    std::vector<std::thread> readers;
    // Eight threads each make 20 reads, 160 in all, on two readers. A read must wait for a free
    // reader rather than fail, and the total of 160 shows that no read was dropped or saw an empty
    // table.
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&] {
            for (int n = 0; n < 20; ++n) {
                TReadTransaction read(*Db);
                if (GradeCount(read.Connection()) > 0) ++done;
                read.Commit();
            }
        });
    for (auto& thread : readers) thread.join();
    EXPECT_EQ(done, 160);
}

TEST_P(ReadPoolTest, MaintenanceRunsWithReadersOpenAndReopensThem) {
    // Compact and BackupToFile both run while the pool is open. After each one the pool still
    // exists and the file is still in WAL mode.
    ASSERT_TRUE(Db->Compact());
    ASSERT_NE(Db->Readers(), nullptr);
    EXPECT_EQ(Db->Connection().JournalMode(), "wal");
    ASSERT_TRUE(Db->BackupToFile((Dir.Path() / "copy.db").string()));
    ASSERT_NE(Db->Readers(), nullptr);
    TReadTransaction read(*Db);
    // A reader leased after maintenance agrees with the writer, so it sees the file as maintenance
    // left it.
    EXPECT_EQ(GradeCount(read.Connection()), GradeCount(Db->Connection()));
}

TEST_P(ReadPoolTest, ClosedReadersLeaveReadsOnTheWritingConnection) {
    Db->CloseReaders();
    EXPECT_EQ(Db->Readers(), nullptr);
    TReadTransaction read(*Db);
    // With no pool, TReadTransaction falls back to the writing connection itself.
    EXPECT_EQ(&read.Connection(), &Db->Connection());
}

TEST_P(ReadPoolTest, ClosingWaitsForTheReadsStillRunning) {
    auto pool = Db->Readers();
    // The test leases a reader directly, without a TReadTransaction, so it controls exactly when
    // the lease ends.
    TSQLite3DB* leased = pool->Acquire();
    ASSERT_NE(leased, nullptr);
    auto closing = std::async(std::launch::async, [&] { Db->CloseReaders(); });
    // CloseReaders must still be waiting after 100 ms, because one reader is leased out.
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_GT(GradeCount(*leased), 0);  // still usable while the close waits
    // Releasing the last lease lets the close finish, and the closed pool then hands out nullptr.
    pool->Release(leased);
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pool->Acquire(), nullptr);
}

// Each instance is named after whether its key is empty.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, ReadPoolTest, ::testing::Values(std::string(), std::string("pool-key")),
                         [](const auto& info) { return info.param.empty() ? "Plain" : "Encrypted"; });

}  // namespace
}  // namespace orvanta
