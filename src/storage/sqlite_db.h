// The program's own thin layer over SQLCipher: one connection object per database file, fully read
// result tables, prepared statements, nested transactions, the re-entrant connection lock, the two
// Chinese collations, page encryption, online backup and VACUUM.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/thread_annotations.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_mutex;

namespace orvanta {

// The storage error. ErrorCode is the SQLite result code, 0 for errors of the layer itself.
// Thread-safety: immutable once thrown.
class ESQLite3 : public std::runtime_error {
public:
    ESQLite3(int errorCode, std::string errorMessage, const std::string& message)
        : std::runtime_error(message), ErrorCode(errorCode), ErrorMessage(std::move(errorMessage)) {}
    explicit ESQLite3(const std::string& layerMessage) : ESQLite3(0, layerMessage, layerMessage) {}
    int ErrorCode;
    std::string ErrorMessage;
};

// The runtime's file errors: "Cannot open file %s" and "Cannot create file %s".
// Thread-safety: immutable once thrown.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TSQLite3AccessOption { aoDefault, aoReadOnly, aoMemory };
enum class TSQLite3CacheOption { coDefault, coSharedCache, coPrivateCache };
enum class TSQLite3MutexOption { moDefault, moNoMutex, moFullMutex };
enum class TTransactionKind { Deferred = 0, Immediate = 1, Exclusive = 2 };

// Kinds of a column of a result table, and of a value copied out of a statement row.
enum class TColumnKind { None = 0, Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

class TSQLite3DB;
class TSQLite3Statement;

// A table or column name as SQL text: in double quotes, its own double quotes doubled (names taken from
// the engine's metadata never splice into a statement as they stand).
std::string QuoteIdentifier(const std::string& name);

// A bound statement parameter: NULL, integer, float or text (values from users and requests always
// enter statements this way).
using TSqlParam = std::variant<std::monostate, long long, double, std::string>;
using TSqlParams = std::vector<TSqlParam>;
// An integer parameter from any integer type (an int alone would not pick the long long alternative).
inline TSqlParam SqlInt(long long value) { return TSqlParam(value); }

// The whole result of one query, read into memory on creation.
// Thread-safety: none of its own; it owns a copy of the rows and touches no connection after its
// constructor, so one thread at a time moves its cursor (const reads may run in several).
class TSQLiteTable {
public:
    TSQLiteTable(TSQLite3DB& db, std::string_view sql, const TSqlParams& params = {});

    [[nodiscard]] bool AtEnd() const { return Cursor_ >= RowCount_; }
    // Not [[nodiscard]]: the row loops move the cursor and ask AtEnd.
    bool MoveNext();
    bool Rewind();
    int RowCount() const { return RowCount_; }
    int ColumnCount() const { return ColumnCount_; }
    const std::vector<std::string>& ColumnNames() const { return Names_; }  // upper-cased ASCII
    TColumnKind ColumnKind(int column) const;
    int ColumnIndex(std::string_view name) const;
    [[nodiscard]] bool IsNull(int column) const;

    std::string ReadText(int column) const;
    std::string ReadTextOrEmpty(int column) const;
    long long ReadInteger(int column) const;
    double ReadFloat(int column) const;
    const std::string* ReadBlob(int column) const;  // nullptr for none; owned by the table
    std::string ReadBlobText(int column) const;

    // Convenience: the same getters by column name.
    std::string Text(std::string_view name) const { return ReadTextOrEmpty(ColumnIndex(name)); }
    long long Integer(std::string_view name) const { return ReadInteger(ColumnIndex(name)); }
    double Float(std::string_view name) const { return ReadFloat(ColumnIndex(name)); }

private:
    struct TCell {
        bool Null = true;
        long long Int = 0;
        double Real = 0;
        std::string Bytes;  // text or blob
    };
    const TCell& Cell(int column) const;

    int RowCount_ = 0;
    int ColumnCount_ = 0;
    int Cursor_ = 0;
    std::vector<std::string> Names_;
    std::vector<TColumnKind> Kinds_;
    std::vector<TCell> Cells_;
};

// A value copied out of a statement row.
// Thread-safety: a plain value.
struct TSQLite3Value {
    TColumnKind Kind = TColumnKind::None;
    long long Int = 0;
    double Real = 0;
    std::string Bytes;
};

// One connection. It is its own lock: the re-entrant connection lock (Lock/Unlock, only while a lock
// name is set) that the guards below hold.
// Thread-safety: properties, events, SetLockName and connect/disconnect are set up by one thread
// before others share the connection (Compact and backup reconnect under the lock). The transaction
// nesting (TransactionDepth_) is guarded by the connection lock: Begin/Commit/RollbackTransaction
// require it, and it is held from begin to commit by TConnectionLockGuard or TLockedTransaction. The
// *Locked queries take the lock themselves and may be called from any thread; plain Execute/Query
// rely on SQLite's own serialization and run inside whatever transaction is open on the connection.
class CAPABILITY("connection lock") TSQLite3DB {
public:
    TSQLite3DB();
    TSQLite3DB(std::string databaseName, int busyTimeout, std::string password);
    ~TSQLite3DB();
    TSQLite3DB(const TSQLite3DB&) = delete;
    TSQLite3DB& operator=(const TSQLite3DB&) = delete;

    // Properties
    void SetAccess(TSQLite3AccessOption value);
    void SetCache(TSQLite3CacheOption value);
    void SetMutex(TSQLite3MutexOption value);
    void SetUriFileName(bool value);
    int OpenFlags() const { return Flags_; }
    [[nodiscard]] bool Connected() const { return Handle_ != nullptr; }
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    const std::string& DatabaseName() const { return DatabaseName_; }
    void SetDatabaseName(const std::string& value);
    const std::string& Password() const { return Password_; }
    void SetPassword(const std::string& value);
    const std::string& VFS() const { return Vfs_; }
    void SetVFS(const std::string& value) { Vfs_ = value; }
    int BusyTimeout() const { return BusyTimeout_; }
    void SetBusyTimeout(int milliseconds);
    static std::string SQLiteVersion();
    sqlite3* Handle() const { return Handle_; }

    // Events; each receives the connection.
    std::function<void(TSQLite3DB&)> BeforeConnect, AfterConnect, InitDatabase, BeforeDisconnect,
        AfterDisconnect, BeforeCreateDatabase, AfterCreateDatabase;

    void CreateDatabase();
    void CheckResult(int resultCode) const;

    void BeginTransaction(TTransactionKind kind = TTransactionKind::Deferred) REQUIRES(this);
    void CommitTransaction() REQUIRES(this);
    void RollbackTransaction() REQUIRES(this);
    // Both take the connection lock for the read.
    [[nodiscard]] bool InTransaction();
    [[nodiscard]] int TransactionDepth();

    void Execute(std::string_view sql);
    // Execute and Query with bound parameters (?1, ?2, ... or ?), same error texts.
    void Execute(std::string_view sql, const TSqlParams& params);
    std::unique_ptr<TSQLiteTable> Query(std::string_view sql, const TSqlParams& params);
    void ExecuteLocked(std::string_view sql);
    std::unique_ptr<TSQLiteTable> Query(std::string_view sql);
    std::unique_ptr<TSQLiteTable> QueryLocked(std::string_view sql);
    long long QueryInt64(std::string_view sql);
    long long QueryInt64Locked(std::string_view sql);
    double QueryFloat(std::string_view sql);
    std::string QueryText(std::string_view sql);
    std::string QueryTextLocked(std::string_view sql);
    void Vacuum();
    int ChangedRows() const;
    void SetWalMode(bool wal);
    std::string JournalMode();
    // Online copy into destPath keyed with this connection's Password; returns the last step result.
    [[nodiscard]] int BackupTo(const std::string& destPath,
                               const std::function<void(long long total, long long remaining)>& progress,
                               int pauseMs, int pagesPerStep);

    // The connection lock exists only while LockName is non-empty; Lock/Unlock do nothing otherwise.
    const std::string& LockName() const { return LockName_; }
    void SetLockName(const std::string& name);
    void Lock() ACQUIRE();
    void Unlock() RELEASE();

    // Statement list (used by TSQLite3Statement).
    void AttachStatement(TSQLite3Statement* statement);
    void DetachStatement(TSQLite3Statement* statement);

    // Raises the layer error "Cannot perform this operation on a closed database" when disconnected.
    void RequireConnection() const;

private:
    void Connect();
    void Disconnect();
    [[nodiscard]] int RunInternal(std::string_view sql);  // prepare, step once, finalize; result code
    void EndTransaction(const char* sql) REQUIRES(this);  // COMMIT or ROLLBACK at the outermost level
    void RegisterCollations();
    void ResetTransactionDepth();

    sqlite3* Handle_ = nullptr;
    std::string DatabaseName_;
    std::string Password_;
    std::string Vfs_;
    int Flags_ = 0;
    bool UriFileName_ = false;
    int BusyTimeout_ = 0;
    int TransactionDepth_ GUARDED_BY(this) = 0;
    std::string LockName_;
    std::unique_ptr<std::recursive_mutex> ConnectionLock_;
    // An engine mutex (which the analysis does not know) guards the statement list.
    sqlite3_mutex* ListMutex_ = nullptr;
    std::vector<TSQLite3Statement*> Statements_;
};

// Holds the connection lock for a scope (does nothing on a connection without a lock name).
// Thread-safety: belongs to the thread that made it.
class SCOPED_CAPABILITY TConnectionLockGuard {
public:
    explicit TConnectionLockGuard(TSQLite3DB& db) ACQUIRE(db) : Db_(db) { Db_.Lock(); }
    ~TConnectionLockGuard() RELEASE() { Db_.Unlock(); }
    TConnectionLockGuard(const TConnectionLockGuard&) = delete;
    TConnectionLockGuard& operator=(const TConnectionLockGuard&) = delete;

private:
    TSQLite3DB& Db_;
};

// A read or write transaction held under the connection lock from begin to commit or rollback.
// Destruction without Commit rolls back; errors of that rollback are swallowed.
// Thread-safety: belongs to the thread that made it, which holds the connection lock while it lives.
class SCOPED_CAPABILITY TLockedTransaction {
public:
    TLockedTransaction(TSQLite3DB& db, TTransactionKind kind) ACQUIRE(db);
    ~TLockedTransaction() RELEASE();
    TLockedTransaction(const TLockedTransaction&) = delete;
    TLockedTransaction& operator=(const TLockedTransaction&) = delete;
    void Commit();
    void Rollback();

private:
    TSQLite3DB& Db_;
    bool Open_ = false;
};

// A prepared statement of one connection.
// Thread-safety: one thread at a time; the connection's statement list (attach/detach) is guarded by
// an engine mutex of the connection, so statements of one connection may be made and freed on
// different threads.
class TSQLite3Statement {
public:
    TSQLite3Statement() = default;
    TSQLite3Statement(TSQLite3DB* db, std::string sql);
    ~TSQLite3Statement();
    TSQLite3Statement(const TSQLite3Statement&) = delete;
    TSQLite3Statement& operator=(const TSQLite3Statement&) = delete;

    std::function<void(TSQLite3Statement&)> BeforePrepare, AfterPrepare, BeforeUnprepare, AfterUnprepare;

    TSQLite3DB* Connection() const { return Db_; }
    void SetConnection(TSQLite3DB* db);
    const std::string& SQL() const { return Sql_; }
    void SetSQL(std::string sql);
    void Assign(const TSQLite3Statement& other);

    void Prepare();
    void Unprepare();
    [[nodiscard]] bool Prepared() const { return Handle_ != nullptr; }
    [[nodiscard]] int Step();
    [[nodiscard]] int ExecuteOnce();
    void Reset();
    std::string SourceTableName() const;
    int ParamCount() const;
    std::string ParamName(int index) const;  // 1-based as in SQLite

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    std::string ColumnDeclaredType(int column) const;
    std::string ColumnDatabaseName(int column) const;
    std::string ColumnTableName(int column) const;
    std::string ColumnOriginName(int column) const;
    int ColumnType(int column) const;  // engine storage class
    int ColumnInt(int column) const;
    long long ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;
    TSQLite3Value ColumnValue(int column) const;

    // Parameter binding (1-based).
    void BindNull(int index);
    void BindInt64(int index, long long value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    void BindBlob(int index, std::string_view bytes);

    sqlite3_stmt* Handle() const { return Handle_; }

private:
    void RequirePrepared() const;
    void CheckResult(int resultCode) const;

    TSQLite3DB* Db_ = nullptr;
    std::string Sql_;
    sqlite3_stmt* Handle_ = nullptr;
};

}  // namespace orvanta
