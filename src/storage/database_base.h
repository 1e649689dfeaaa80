// The common base of the two application databases: owns one connection, offers "safe" operations
// that log errors and return neutral values, batches in one transaction, and the maintenance
// operations of the console (clear, compact, backup, validate).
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

// What the storage layer needs from whoever shows things to the operator (the console, or the
// headless server that writes to stderr). Every member may be left empty.
struct TStorageFrontEnd {
    std::function<void(const std::string& message)> ShowError;
    std::function<void(int maximum, const std::string& text)> ShowProgress;
    std::function<void(const std::string& text)> HideProgress;
};

class TSqliteDataBase {
public:
    // Opens (creating a missing file) with the busy time-out, lock name and page key; connect errors
    // propagate.
    TSqliteDataBase(const std::string& fileName, int busyTimeout, const std::string& lockName,
                    const std::string& key, TLogFile* log, TStorageFrontEnd frontEnd = {});
    virtual ~TSqliteDataBase();
    TSqliteDataBase(const TSqliteDataBase&) = delete;
    TSqliteDataBase& operator=(const TSqliteDataBase&) = delete;

    TSQLite3DB& Connection() { return *Db_; }

    // Switches the file to WAL journaling with full synchronous commits (an acknowledged write survives
    // a power cut) and opens `count` read connections beside the writing one. Errors propagate.
    void OpenReaders(int count);
    void CloseReaders();
    // The open readers, or nullptr: reads then run on Connection() under its lock.
    std::shared_ptr<TReadConnectionPool> Readers() const;
    const std::string& FileName() const { return FileName_; }
    TLogFile* Log() const { return Log_; }
    void SetFrontEnd(TStorageFrontEnd frontEnd) { FrontEnd_ = std::move(frontEnd); }

    bool ExecuteSafe(const std::string& sql, bool lockEach = true);
    bool ExecuteBatch(const std::vector<std::string>& statements, bool lockWhole = false);
    std::unique_ptr<TSQLiteTable> QuerySafe(const std::string& sql, bool locked = false);
    std::string QueryTextSafe(const std::string& sql, bool locked = false);
    long long QueryInt64Safe(const std::string& sql, bool locked = false);

    virtual bool ClearData();
    bool Compact();
    bool BackupToFile(const std::string& destPath);
    // Checks that the newest DBVersion row of the file names expectedName; tells the operator why not.
    bool ValidateFile(const std::string& path, const std::string& expectedName);

    void ShowProgress(int maximum, const std::string& text = {});
    void HideProgress(const std::string& text = {});

    void LogError(const std::string& message) const;
    // After a failed operation: log its error, roll the transaction back, and log an error of the
    // rollback itself too.
    void LogAndRollBack(const std::exception& error, TLockedTransaction& transaction) const;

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

    bool RunInTransaction(const std::function<void()>& work);

    std::string FileName_;
    std::string LockName_;
    std::string Key_;
    TLogFile* Log_;
    TStorageFrontEnd FrontEnd_;
    std::unique_ptr<TSQLite3DB> Db_;

private:
    mutable std::mutex ReadersMutex_;  // guards Readers_ and ReaderCount_
    std::shared_ptr<TReadConnectionPool> Readers_;
    int ReaderCount_ = 0;
};

}  // namespace orvanta
