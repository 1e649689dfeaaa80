// The common base of the application databases: safe operations that log instead of raising, batches,
// and the maintenance operations of the console.
#include "storage/database_base.h"

#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <optional>

#include "base/program_log.h"
#include "storage/read_pool.h"

namespace orvanta {

namespace {

std::string TrimBlanks(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

}  // namespace

TSqliteDataBase::TSqliteDataBase(const std::string& fileName, int busyTimeout, const std::string& lockName,
                                 const std::string& key, TLogFile* log)
    : FileName_(fileName), Key_(key), Log_(log) {
    Db_ = std::make_unique<TSQLite3DB>(fileName, busyTimeout, key);
    Db_->Open();
    if (!lockName.empty()) {
        LockName_ = lockName;
        Db_->SetLockName(lockName);
    }
}

TSqliteDataBase::~TSqliteDataBase() {
    CloseReaders();
    if (!LockName_.empty()) Db_->SetLockName(std::string());
    try {
        Db_->Close();
    } catch (const std::exception& error) {
        LogError(error.what());
    }
}

void TSqliteDataBase::LogError(const std::string& message) const { LogTo(Log_, message); }

// Both transaction forms hold the connection lock from begin to commit or rollback: the nesting count
// is shared by every thread, and only the lock keeps another thread's statements out of this
// transaction. An error is logged, the transaction rolled back, and the error returned.
TStorageResult TSqliteDataBase::RunInTransaction(const std::function<void()>& work) {
    TConnectionLockGuard guard(*Db_);
    try {
        Db_->BeginTransaction(TTransactionKind::Deferred);
        work();
        Db_->CommitTransaction();
        return TStorageResult::Success();
    } catch (const std::exception& error) {
        LogError(error.what());
        try {
            Db_->RollbackTransaction();
        } catch (const std::exception& rollbackError) {
            LogError(rollbackError.what());
        }
        return TStorageResult::Failure(error.what());
    }
}

bool TSqliteDataBase::ExecuteSafe(const std::string& sql, bool lockEach) {
    return RunInTransaction([&] { lockEach ? Db_->ExecuteLocked(sql) : Db_->Execute(sql); }).Ok;
}

bool TSqliteDataBase::ExecuteBatch(const std::vector<std::string>& statements, bool lockWhole) {
    return RunBatch(statements, lockWhole).Ok;
}

TStorageResult TSqliteDataBase::RunBatch(const std::vector<std::string>& statements, bool lockWhole) {
    return RunInTransaction([&] {
        for (const auto& line : statements) {
            std::string statement = TrimBlanks(line);
            if (statement.empty()) continue;
            lockWhole ? Db_->Execute(statement) : Db_->ExecuteLocked(statement);
        }
    });
}

void TSqliteDataBase::RunBatches(const std::vector<const std::vector<std::string>*>& batches, bool lockWhole) {
    std::optional<TStorageResult> failed;
    for (const auto* batch : batches) {
        TStorageResult result = RunBatch(*batch, lockWhole);
        if (!result && !failed) failed = std::move(result);
    }
    if (failed) throw ESQLite3(failed->Message);
}

std::unique_ptr<TSQLiteTable> TSqliteDataBase::QuerySafe(const std::string& sql, bool locked) {
    try {
        return locked ? Db_->QueryLocked(sql) : Db_->Query(sql);
    } catch (const std::exception& error) {
        LogError(error.what());
        return nullptr;
    }
}

std::string TSqliteDataBase::QueryTextSafe(const std::string& sql, bool locked) {
    try {
        return locked ? Db_->QueryTextLocked(sql) : Db_->QueryText(sql);
    } catch (const std::exception& error) {
        LogError(error.what());
        return {};
    }
}

long long TSqliteDataBase::QueryInt64Safe(const std::string& sql, bool locked) {
    try {
        return locked ? Db_->QueryInt64Locked(sql) : Db_->QueryInt64(sql);
    } catch (const std::exception& error) {
        LogError(error.what());
        return 0;
    }
}

void TSqliteDataBase::SwitchToWal() {
    TConnectionLockGuard guard(*Db_);
    Db_->SetWalMode(true);
}

void TSqliteDataBase::OpenReaders(int count) {
    CloseReaders();
    SwitchToWal();
    auto readers = std::make_shared<TReadConnectionPool>(FileName_, Key_, Db_->BusyTimeout(), count);
    std::lock_guard lock(ReadersMutex_);
    Readers_ = std::move(readers);
    ReaderCount_ = count;
}

void TSqliteDataBase::CloseReaders() {
    std::shared_ptr<TReadConnectionPool> readers;
    {
        std::lock_guard lock(ReadersMutex_);
        readers.swap(Readers_);
        ReaderCount_ = 0;
    }
    if (readers) readers->Close();  // waits for the reads still running
}

std::shared_ptr<TReadConnectionPool> TSqliteDataBase::Readers() const {
    std::lock_guard lock(ReadersMutex_);
    return Readers_;
}

TSqliteDataBase::TReadersPaused::TReadersPaused(TSqliteDataBase& database) : Database_(database) {
    {
        std::lock_guard lock(Database_.ReadersMutex_);
        Count_ = Database_.ReaderCount_;
    }
    Database_.CloseReaders();
}

TSqliteDataBase::TReadersPaused::~TReadersPaused() {
    if (Count_ == 0) return;
    try {
        Database_.OpenReaders(Count_);
    } catch (const std::exception& error) {
        // The site keeps working on the writing connection alone, only without parallel reads.
        Database_.LogError(error.what());
    }
}

// A file without tables has nothing to clear and is refused, as a failed table query is.
TStorageResult TSqliteDataBase::ClearData() {
    std::unique_ptr<TSQLiteTable> tables;
    try {
        tables = Db_->Query("select name from sqlite_master where type=\"table\";");
    } catch (const std::exception& error) {
        LogError(error.what());
        return TStorageResult::Failure(error.what());
    }
    if (tables->RowCount() == 0) return TStorageResult::Failure("数据库 \"" + FileName_ + "\" 中没有数据表。");
    std::vector<std::string> statements;
    for (tables->Rewind(); !tables->AtEnd(); tables->MoveNext()) {
        std::string name = tables->ReadText(0);
        if (name != "DBVersion") statements.push_back("Delete From " + name + ";");
    }
    statements.push_back("Delete From sqlite_sequence;");
    return RunInTransaction([&] {
        for (const std::string& statement : statements) Db_->ExecuteLocked(statement);
    });
}

// Compact and BackupToFile reconnect; holding the connection lock meanwhile keeps locked work of
// other threads from meeting a closed connection.
TStorageResult TSqliteDataBase::Compact() {
    TReadersPaused paused(*this);
    TConnectionLockGuard guard(*Db_);
    try {
        Db_->Close();
        Db_->Open();
        bool wal = Db_->JournalMode() == "wal";
        if (wal) Db_->SetWalMode(false);
        Db_->Vacuum();
        if (wal) Db_->SetWalMode(true);
        return TStorageResult::Success();
    } catch (const std::exception& error) {
        LogError(error.what());
        return TStorageResult::Failure(error.what());
    }
}

TStorageResult TSqliteDataBase::BackupToFile(const std::string& destPath, const TStorageProgress& progress) {
    if (progress) progress(0, 0);
    try {
        TReadersPaused paused(*this);
        TConnectionLockGuard guard(*Db_);
        Db_->Close();
        Db_->Open();
        bool wal = Db_->JournalMode() == "wal";
        if (wal) Db_->SetWalMode(false);
        std::function<void(long long, long long)> pages;
        if (progress) pages = [&progress](long long total, long long remaining) { progress(total - remaining, total); };
        int result = Db_->BackupTo(destPath, pages, 50, 50);
        if (wal) Db_->SetWalMode(true);
        if (result == SQLITE_DONE) return TStorageResult::Success();
        // A destination the engine could not open or write ends the copy without an error object;
        // its result code is all there is to tell.
        return TStorageResult::Failure(std::string("SQLite3 Error ") + std::to_string(result) + " - " +
                                       sqlite3_errstr(result));
    } catch (const std::exception& error) {
        LogError(error.what());
        return TStorageResult::Failure(error.what());
    }
}

TStorageResult TSqliteDataBase::ValidateFile(const std::string& path, const std::string& expectedName) {
    try {
        // A missing candidate is reported as unopenable rather than created empty by the engine.
        std::error_code ignored;
        if (!std::filesystem::exists(path, ignored)) {
            throw EFileError("Cannot open file " + std::filesystem::absolute(path, ignored).lexically_normal().string());
        }
        TSQLite3DB candidate(path, 1000, Key_);
        candidate.Open();
        std::string name = candidate.QueryText("Select Name From DBVersion Order By UpdateDate Desc Limit 1");
        if (name == expectedName) return TStorageResult::Success();
        return TStorageResult::Failure("数据库文件 \"" + path + "\" 非法。");
    } catch (const std::exception& error) {
        LogError(error.what());
        return TStorageResult::Failure("数据库文件 \"" + path + "\" 非法：\r\n" + error.what());
    }
}

}  // namespace orvanta
