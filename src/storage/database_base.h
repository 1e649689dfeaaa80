// The common base of the two application databases: owns one connection, offers "safe" operations
// that log errors and return neutral values, batches in one transaction, and the maintenance
// operations of the console (clear, compact, backup, validate). Nothing here shows anything to the
// operator: a maintenance operation returns what went wrong, and the caller decides how to tell it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/sqlite_db.h"

namespace orvanta {

class TLogFile;
class TReadConnectionPool;

// The outcome of a maintenance operation: success, or the text that tells the operator why not
// (already logged where the operation logs).
// Thread-safety: a plain value.
struct [[nodiscard]] TStorageResult {
    bool Ok = true;
    std::string Message;  // empty on success

    static TStorageResult Success() { return {}; }
    static TStorageResult Failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return Ok; }
};

// Told how far a long operation has come: done of total steps (total 0 while it is not yet known).
using TStorageProgress = std::function<void(long long done, long long total)>;

// Thread-safety: as its connection (TSQLite3DB): the safe calls, batches and maintenance operations take the
// connection lock and may be called from any thread; the log is thread-safe; the file name, key and lock name
// are fixed at construction. The readers are published under ReadersMutex_: a reader takes a shared pointer to
// them and keeps it for its read, so closing them never pulls a connection from under a running read.
class TSqliteDataBase {
public:
    // Opens (creating a missing file) with the busy time-out, lock name and page key; connect errors
    // propagate.
    TSqliteDataBase(const std::string& fileName, int busyTimeout, const std::string& lockName,
                    const std::string& key, TLogFile* log);
    virtual ~TSqliteDataBase();
    TSqliteDataBase(const TSqliteDataBase&) = delete;
    TSqliteDataBase& operator=(const TSqliteDataBase&) = delete;

    TSQLite3DB& Connection() { return *Db_; }

    // Switches the file to WAL journaling (a commit is one synced append to the -wal file; every
    // connection of the layer commits with synchronous=FULL). Errors propagate.
    void SwitchToWal();
    // SwitchToWal, then opens `count` read connections beside the writing one. Errors propagate.
    void OpenReaders(int count);
    void CloseReaders();
    // The open readers, or nullptr: reads then run on Connection() under its lock.
    std::shared_ptr<TReadConnectionPool> Readers() const;
    const std::string& FileName() const { return FileName_; }
    TLogFile* Log() const { return Log_; }

    // The "safe" forms log an error and return false, nullptr, "" or 0 instead of raising. Use them
    // only where that neutral value is what the operation is documented to give on a failure;
    // everywhere else run the query on Connection() and let ESQLite3 reach the caller's edge.
    [[nodiscard]] bool ExecuteSafe(const std::string& sql, bool lockEach = true);
    [[nodiscard]] bool ExecuteBatch(const std::vector<std::string>& statements, bool lockWhole = false);
    std::unique_ptr<TSQLiteTable> QuerySafe(const std::string& sql, bool locked = false);
    std::string QueryTextSafe(const std::string& sql, bool locked = false);
    long long QueryInt64Safe(const std::string& sql, bool locked = false);

    // Maintenance of the console. Each logs its error and returns it as the failure's message.
    [[nodiscard]] virtual TStorageResult ClearData();
    [[nodiscard]] TStorageResult Compact();
    // progress, when given, hears the copied pages after every step of the copy.
    [[nodiscard]] TStorageResult BackupToFile(const std::string& destPath, const TStorageProgress& progress = {});
    // Checks that the newest DBVersion row of the file names expectedName; the failure's message is
    // the text for the operator (数据库文件 "path" 非法...).
    [[nodiscard]] TStorageResult ValidateFile(const std::string& path, const std::string& expectedName);

    void LogError(const std::string& message) const;

protected:
    // Closes the readers for the length of a maintenance step that changes the journal mode or
    // reconnects (which needs the file to itself), and opens them again afterwards.
    class TReadersPaused {
    public:
        explicit TReadersPaused(TSqliteDataBase& database);
        ~TReadersPaused();
        TReadersPaused(const TReadersPaused&) = delete;
        TReadersPaused& operator=(const TReadersPaused&) = delete;

    private:
        TSqliteDataBase& Database_;
        int Count_;
    };

    // Runs work in one transaction under the connection lock; on an error logs it, rolls back and
    // returns it.
    [[nodiscard]] TStorageResult RunInTransaction(const std::function<void()>& work);
    // ExecuteBatch that returns the error.
    [[nodiscard]] TStorageResult RunBatch(const std::vector<std::string>& statements, bool lockWhole);
    // Runs each batch in its own transaction, the later ones also after a failed one (each error is
    // logged); then raises ESQLite3 with the first error's text.
    void RunBatches(const std::vector<const std::vector<std::string>*>& batches, bool lockWhole);

    std::string FileName_;
    std::string LockName_;
    std::string Key_;
    TLogFile* Log_;
    std::unique_ptr<TSQLite3DB> Db_;

private:
    mutable std::mutex ReadersMutex_;  // guards Readers_ and ReaderCount_
    std::shared_ptr<TReadConnectionPool> Readers_;
    int ReaderCount_ = 0;
};

}  // namespace orvanta
