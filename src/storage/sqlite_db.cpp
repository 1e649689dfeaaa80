// The connection: properties, connect and disconnect, CreateDatabase, error checks and the statement list.
#include <filesystem>

#include "storage/sqlite_errors.h"

namespace orvanta {

using namespace sqlite_detail;

namespace {

// Each group holds mutually exclusive open flags. Its setter clears the whole group before setting
// at most one bit again, and the remaining option values leave the group clear.
constexpr int kAccessBits = SQLITE_OPEN_READONLY | SQLITE_OPEN_MEMORY;
constexpr int kMutexBits = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_FULLMUTEX;
constexpr int kCacheBits = SQLITE_OPEN_SHAREDCACHE | SQLITE_OPEN_PRIVATECACHE;

// A file the engine cannot read with the connection's key (or without one) commits nothing through
// the connection, so it needs no sync level; its first statement tells why, as it always did.
int SetFullSynchronous(sqlite3* handle) {
    const int result = RunOnce(handle, kFullSynchronous);
    // The low byte of an extended result code is its primary code. Any form of SQLITE_NOTADB
    // therefore counts as success here, and the failure surfaces on the first real statement
    // instead.
    return (result & 0xff) == SQLITE_NOTADB ? SQLITE_OK : result;
}

bool IsBlankName(const std::string& name) {
    // An empty name is not blank, so only names made wholly of spaces or control characters are
    // rejected. An empty name reaches the engine, which opens a temporary database.
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c > ' ') return false;
    }
    return true;
}

}  // namespace

// The recursive engine mutex guards Statements_. AttachStatement and DetachStatement take it, and
// Disconnect holds it while statements unprepare, so a statement that detaches itself meanwhile
// can take it again.
TSQLite3DB::TSQLite3DB() : ListMutex_(sqlite3_mutex_alloc(SQLITE_MUTEX_RECURSIVE)) {}

TSQLite3DB::TSQLite3DB(std::string databaseName, int busyTimeout, std::string password) : TSQLite3DB() {
    DatabaseName_ = std::move(databaseName);
    BusyTimeout_ = busyTimeout;
    Password_ = std::move(password);
}

TSQLite3DB::~TSQLite3DB() {
    // The loop runs until Statements_ is empty, so each pass must remove the last statement from
    // the list. Errors are swallowed because a destructor must not throw. The mutex is freed only
    // after Disconnect no longer needs it.
    while (!Statements_.empty()) {
        TSQLite3Statement* statement = Statements_.back();
        try {
            statement->Unprepare();
        } catch (...) {
        }
        statement->SetConnection(nullptr);
    }
    try {
        Disconnect();
    } catch (...) {
    }
    if (ListMutex_) sqlite3_mutex_free(ListMutex_);
}

void TSQLite3DB::SetAccess(TSQLite3AccessOption value) {
    Flags_ &= ~kAccessBits;
    if (value == TSQLite3AccessOption::aoReadOnly) Flags_ |= SQLITE_OPEN_READONLY;
    if (value == TSQLite3AccessOption::aoMemory) Flags_ |= SQLITE_OPEN_MEMORY;
}

void TSQLite3DB::SetCache(TSQLite3CacheOption value) {
    Flags_ &= ~kCacheBits;
    if (value == TSQLite3CacheOption::coSharedCache) Flags_ |= SQLITE_OPEN_SHAREDCACHE;
    if (value == TSQLite3CacheOption::coPrivateCache) Flags_ |= SQLITE_OPEN_PRIVATECACHE;
}

void TSQLite3DB::SetMutex(TSQLite3MutexOption value) {
    Flags_ &= ~kMutexBits;
    if (value == TSQLite3MutexOption::moNoMutex) Flags_ |= SQLITE_OPEN_NOMUTEX;
    if (value == TSQLite3MutexOption::moFullMutex) Flags_ |= SQLITE_OPEN_FULLMUTEX;
}

void TSQLite3DB::SetUriFileName(bool value) { UriFileName_ = value; }

void TSQLite3DB::SetConnected(bool value) {
    // Setting the current state again does nothing, so no hooks run.
    if (value == Connected()) return;
    if (value) {
        Connect();
    } else {
        Disconnect();
    }
}

void TSQLite3DB::SetDatabaseName(const std::string& value) {
    // The name is fixed while the connection is open, so disconnect first.
    if (Connected()) throw ESQLite3("Cannot perform this operation on an open database");
    DatabaseName_ = value;
}

void TSQLite3DB::SetPassword(const std::string& value) {
    if (Connected()) {
        CheckResult(sqlite3_key(Handle_, value.data(), static_cast<int>(value.size())));
        CheckResult(SetFullSynchronous(Handle_));
    }
    Password_ = value;
}

void TSQLite3DB::SetBusyTimeout(int milliseconds) {
    // An unchanged value returns before the connection check and so also works on a closed
    // connection; any other value needs an open one.
    if (milliseconds == BusyTimeout_) return;
    RequireConnection();
    CheckResult(sqlite3_busy_timeout(Handle_, milliseconds));
    BusyTimeout_ = milliseconds;
}

std::string TSQLite3DB::SQLiteVersion() { return sqlite3_libversion(); }

void TSQLite3DB::CheckResult(int resultCode) const {
    if (resultCode != SQLITE_OK) throw EngineError(Handle_, resultCode);
}

void TSQLite3DB::RequireConnection() const {
    if (!Handle_) throw ESQLite3("Cannot perform this operation on a closed database");
}

int TSQLite3DB::RunInternal(std::string_view sql) { return RunOnce(Handle_, sql); }

void TSQLite3DB::RegisterCollations() { CheckResult(RegisterChineseCollations(Handle_)); }

namespace {

// Opens the engine handle; on failure nothing stays open and the error names the file when the engine
// could not open it.
sqlite3* OpenHandle(const std::string& name, int flags, const std::string& vfs) {
    sqlite3* handle = nullptr;
    // An empty VFS name selects the engine's default VFS.
    int result = sqlite3_open_v2(name.c_str(), &handle, flags, vfs.empty() ? nullptr : vfs.c_str());
    if (result == SQLITE_OK) return handle;
    // The error is built before the close, while the handle still holds its message.
    // sqlite3_open_v2 can hand back a handle even on failure, which is why that handle is closed
    // here.
    ESQLite3 error = EngineError(handle, result);
    sqlite3_close(handle);
    // A cannot-open code in any extended form becomes an EFileError with the expanded path instead
    // of the engine message.
    if ((result & 0xff) == SQLITE_CANTOPEN) throw EFileError("Cannot open file " + ExpandedPath(name));
    throw error;
}

// Keys the connection; the sync pragma that follows reads the schema, so a wrong key or a plain file
// fails here.
int ApplyKey(sqlite3* handle, const std::string& key) {
    int result = sqlite3_key(handle, key.data(), static_cast<int>(key.size()));
    if (result != SQLITE_OK) return result;
    return RunOnce(handle, kFullSynchronous);
}

}  // namespace

void TSQLite3DB::Connect() {
    // BeforeConnect runs first, so it can still change the name, the flags or the key.
    if (BeforeConnect) BeforeConnect(*this);
    if (IsBlankName(DatabaseName_)) throw ESQLite3("Invalid DatabaseName");
    int flags = Flags_;
    // A read-write connection also creates the file when it is missing.
    if (!(flags & SQLITE_OPEN_READONLY)) flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (UriFileName_) flags |= SQLITE_OPEN_URI;

    CreateOwnerOnlyFile(DatabaseName_, flags);
    Handle_ = OpenHandle(DatabaseName_, flags, Vfs_);
    try {
        // A BusyTimeout of 0 leaves the engine's default in place.
        if (BusyTimeout_ != 0) CheckResult(sqlite3_busy_timeout(Handle_, BusyTimeout_));
        if (Password_.empty()) {
            CheckResult(SetFullSynchronous(Handle_));
        } else {
            int keyResult = ApplyKey(Handle_, Password_);
            if (keyResult != SQLITE_OK) {
                // A file that does not open with the key is taken to be a plain database: encrypt it in
                // place, then open it again with the key.
                bool isFile = !DatabaseName_.empty() && DatabaseName_ != ":memory:" && !UriFileName_ &&
                              !(flags & (SQLITE_OPEN_READONLY | SQLITE_OPEN_MEMORY));
                if (!isFile) CheckResult(keyResult);
                // The keyed handle is closed and cleared before the file is rewritten, so the
                // catch below never closes it twice.
                sqlite3_close_v2(Handle_);
                Handle_ = nullptr;
                std::string plainJournalMode = EncryptPlainFile(DatabaseName_, flags, Vfs_, BusyTimeout_, Password_);
                Handle_ = OpenHandle(DatabaseName_, flags, Vfs_);
                if (BusyTimeout_ != 0) CheckResult(sqlite3_busy_timeout(Handle_, BusyTimeout_));
                // A key failure on the rewritten file now throws.
                CheckResult(ApplyKey(Handle_, Password_));
                // Of the plain file's journal modes, only WAL is set again on the new handle.
                if (plainJournalMode == "wal") CheckResult(RunInternal("PRAGMA journal_mode=WAL;"));
            }
        }
        CheckResult(RunInternal("PRAGMA temp_store = MEMORY;"));
        RegisterCollations();
    } catch (...) {
        // Any failure after the open closes the handle, so Connected() reads false again and none
        // of the hooks below run.
        if (Handle_) sqlite3_close_v2(Handle_);
        Handle_ = nullptr;
        throw;
    }
    // Reached only after a fully successful open. The depth reset, InitDatabase and AfterConnect
    // then run in that order.
    ResetTransactionDepth();
    if (InitDatabase) InitDatabase(*this);
    if (AfterConnect) AfterConnect(*this);
}

void TSQLite3DB::Disconnect() {
    if (!Handle_) return;
    if (BeforeDisconnect) BeforeDisconnect(*this);
    // The list lock is held across all the Unprepare calls and is released on both paths before
    // the handle closes.
    sqlite3_mutex_enter(ListMutex_);
    try {
        // A notification may detach its statement, so walk a copy of the list.
        const std::vector<TSQLite3Statement*> attached = Statements_;
        for (auto it = attached.rbegin(); it != attached.rend(); ++it) (*it)->Unprepare();
    } catch (...) {
        sqlite3_mutex_leave(ListMutex_);
        throw;
    }
    sqlite3_mutex_leave(ListMutex_);
    sqlite3* handle = Handle_;
    // Handle_ is cleared before the close, so the connection reads as closed even when the close
    // fails and throws below.
    Handle_ = nullptr;
    int result = sqlite3_close(handle);
    if (result != SQLITE_OK) {
        // Still-open engine objects keep the handle alive; let the engine free it once they are gone.
        sqlite3_close_v2(handle);
        // The error from the first close is still reported, and AfterDisconnect is then skipped.
        CheckResult(result);
    }
    if (AfterDisconnect) AfterDisconnect(*this);
}

void TSQLite3DB::CreateDatabase() {
    if (Connected()) throw ESQLite3("Cannot perform this operation on an open database");
    // For plain names an existing file is deleted first, so the new database starts empty. URI
    // names skip both the blank check and the deletion.
    if (!UriFileName_) {
        if (IsBlankName(DatabaseName_)) throw ESQLite3("Invalid DatabaseName");
        std::error_code error;
        // exists with an error code does not throw, and a failed check counts as no file.
        if (DatabaseName_ != ":memory:" && !DatabaseName_.empty() && std::filesystem::exists(DatabaseName_, error)) {
            if (!std::filesystem::remove(DatabaseName_, error) || error) {
                throw EFileError("Cannot create file " + ExpandedPath(DatabaseName_));
            }
        }
    }
    // Both hooks run after the old file is gone and before the open.
    if (BeforeConnect) BeforeConnect(*this);
    if (BeforeCreateDatabase) BeforeCreateDatabase(*this);
    int flags = Flags_ | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (UriFileName_) flags |= SQLITE_OPEN_URI;
    CreateOwnerOnlyFile(DatabaseName_, flags);
    Handle_ = OpenHandle(DatabaseName_, flags, Vfs_);
    // There is no plain-file fallback here: a key or sync failure closes the new handle and
    // throws.
    int result = Password_.empty() ? SQLITE_OK
                                   : sqlite3_key(Handle_, Password_.data(), static_cast<int>(Password_.size()));
    if (result == SQLITE_OK) result = SetFullSynchronous(Handle_);
    if (result != SQLITE_OK) {
        ESQLite3 error = EngineError(Handle_, result);
        sqlite3_close_v2(Handle_);
        Handle_ = nullptr;
        throw error;
    }
    ResetTransactionDepth();
    if (InitDatabase) InitDatabase(*this);
    if (AfterCreateDatabase) AfterCreateDatabase(*this);
    if (AfterConnect) AfterConnect(*this);
}

// A new engine handle has no transaction open.
void TSQLite3DB::ResetTransactionDepth() {
    // Runs after every successful open and before InitDatabase, so hooks that open transactions
    // start from depth 0.
    TConnectionLockGuard guard(*this);
    TransactionDepth_ = 0;
}

int TSQLite3DB::ChangedRows() const {
    RequireConnection();
    // The number of rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
    return sqlite3_changes(Handle_);
}

void TSQLite3DB::AttachStatement(TSQLite3Statement* statement) {
    sqlite3_mutex_enter(ListMutex_);
    // Duplicates are not checked.
    Statements_.push_back(statement);
    sqlite3_mutex_leave(ListMutex_);
}

void TSQLite3DB::DetachStatement(TSQLite3Statement* statement) {
    sqlite3_mutex_enter(ListMutex_);
    // std::erase removes every copy of the pointer, and detaching a statement that is not in the
    // list does nothing.
    std::erase(Statements_, statement);
    sqlite3_mutex_leave(ListMutex_);
}

}  // namespace orvanta
