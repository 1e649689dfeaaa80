// Nested transactions, the connection lock and concurrent use of one connection.
#include <sqlcipher/sqlite3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "storage/sqlite_db.h"
#include "test_support.h"

namespace orvanta {
namespace {

// Exercises the transaction depth counter and the named lock of TSQLite3DB. Only the outermost
// Begin, Commit or Rollback reaches the engine, and EngineInTransaction watches this through
// sqlite3_get_autocommit. TLockedTransaction takes the lock and begins a transaction, and it rolls
// back when its scope ends unless Commit was called. Eight threads sharing one connection lose no
// increment when each read-modify-write runs inside such a transaction.
bool EngineInTransaction(TSQLite3DB& db) { return sqlite3_get_autocommit(db.Handle()) == 0; }

TEST(SqliteTransaction, OnlyTheOutermostLevelReachesTheEngine) {
    test::TTempDir dir;
    TSQLite3DB db((dir / "t.db").string(), 1000, "");
    db.Open();
    db.Execute("Create Table T (V INTEGER)");

    db.BeginTransaction();
    EXPECT_TRUE(EngineInTransaction(db));
    db.BeginTransaction(TTransactionKind::Immediate);  // would fail at the engine if it were issued
    EXPECT_EQ(db.TransactionDepth(), 2);
    db.Execute("Insert Into T Values (1)");
    db.CommitTransaction();
    EXPECT_EQ(db.TransactionDepth(), 1);
    EXPECT_TRUE(EngineInTransaction(db)) << "an inner commit only counts";
    db.CommitTransaction();
    EXPECT_FALSE(EngineInTransaction(db));
    EXPECT_FALSE(db.InTransaction());

    db.BeginTransaction();
    db.BeginTransaction();
    db.Execute("Insert Into T Values (2)");
    // The inner rollback only lowers the depth. The outer one then undoes the insert of 2, leaving
    // the single row from the first block.
    db.RollbackTransaction();
    EXPECT_EQ(db.TransactionDepth(), 1);
    EXPECT_TRUE(EngineInTransaction(db)) << "an inner rollback rolls nothing back";
    db.RollbackTransaction();
    EXPECT_FALSE(EngineInTransaction(db));
    EXPECT_EQ(db.QueryInt64("Select count(*) From T"), 1);

    // A commit or rollback with no open transaction does nothing, and the depth never drops below
    // 0.
    db.CommitTransaction();  // at depth 0: nothing
    db.RollbackTransaction();
    EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST(SqliteTransaction, LockedTransactionRollsBackUnlessCommitted) {
    test::TTempDir dir;
    TSQLite3DB db((dir / "t.db").string(), 1000, "");
    db.Open();
    db.SetLockName("MutexTest");
    db.Execute("Create Table T (V INTEGER)");
    {
        // The scope ends without Commit, so the insert is rolled back and the count stays 0.
        TLockedTransaction transaction(db, TTransactionKind::Immediate);
        db.Execute("Insert Into T Values (1)");
    }
    EXPECT_EQ(db.QueryInt64("Select count(*) From T"), 0);
    {
        TLockedTransaction transaction(db, TTransactionKind::Deferred);
        db.Execute("Insert Into T Values (1)");
        transaction.Commit();
    }
    EXPECT_EQ(db.QueryInt64("Select count(*) From T"), 1);
    EXPECT_EQ(db.TransactionDepth(), 0);

    // After leaving, the lock is free for another thread.
    bool acquired = false;
    // acquired is set only after the other thread gets the lock, so it shows that both scopes
    // above released it.
    std::thread other([&] {
        TLockedTransaction transaction(db, TTransactionKind::Deferred);
        acquired = true;
    });
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(SqliteTransaction, ConcurrentLockedTransactionsLoseNoUpdate) {
    test::TTempDir dir;
    TSQLite3DB db((dir / "t.db").string(), 1000, "");
    db.Open();
    db.SetLockName("MutexTest");
    db.Execute("PRAGMA synchronous=OFF;");  // the test is about isolation, not about durability
    db.Execute("Create Table Counter ([ID] INTEGER PRIMARY KEY, [Value] INTEGER)");
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    // Rows 0 to 7 count each thread's own rounds, and row 100 is the counter that all threads
    // share.
    for (int id = 0; id < kThreads; ++id) db.Execute("Insert Into Counter Values (" + std::to_string(id) + ", 0)");
    db.Execute("Insert Into Counter Values (100, 0)");

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
        threads.emplace_back([&, id] {
            for (int round = 0; round < kRounds; ++round) {
                try {
                    // Rounds alternate between the Deferred and Immediate kinds, so both kinds are
                    // under contention.
                    TLockedTransaction transaction(db, round % 2 ? TTransactionKind::Immediate
                                                                 : TTransactionKind::Deferred);
                    long long shared = db.QueryInt64("Select Value From Counter Where ID = 100");
                    // The increment is computed outside SQL from the value just read. Two threads
                    // reading the same value would lose one update, which the final total of 1600
                    // would catch.
                    db.Execute("Update Counter Set Value = " + std::to_string(shared + 1) + " Where ID = 100");
                    db.Execute("Update Counter Set Value = Value + 1 Where ID = " + std::to_string(id));
                    transaction.Commit();
                } catch (...) {
                    ++failures;
                }
                // Unlocked single reads interleave with the locked transactions of the other threads.
                if (round % 50 == 0) db.QueryInt64("Select count(*) From Counter");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // 8 threads times 200 rounds gives 1600 on the shared row, and the per-thread rows must add up
    // to the same.
    EXPECT_EQ(db.QueryInt64("Select Value From Counter Where ID = 100"), kThreads * kRounds);
    EXPECT_EQ(db.QueryInt64("Select sum(Value) From Counter Where ID < 100"), kThreads * kRounds);
    EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST(SqliteTransaction, LockDoesNothingWithoutName) {
    test::TTempDir dir;
    TSQLite3DB db((dir / "t.db").string(), 0, "");
    // With no lock name, Lock and Unlock do nothing, so the extra Unlock does not fail.
    db.Lock();  // no lock name: no lock to leave either
    db.Unlock();
    db.Unlock();
    db.SetLockName("A");
    db.Lock();
    db.Lock();  // re-entrant
    db.Unlock();
    // Two unlocks balance the two locks taken above.
    db.Unlock();
    db.SetLockName("");
    EXPECT_EQ(db.LockName(), "");
}

}  // namespace
}  // namespace orvanta
