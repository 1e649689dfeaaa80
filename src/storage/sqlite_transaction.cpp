// Nested transactions counted per connection, and the re-entrant connection lock.
#include "storage/sqlite_errors.h"

namespace orvanta {

void TSQLite3DB::BeginTransaction(TTransactionKind kind) {
    if (TransactionDepth_ == 0) {
        RequireConnection();
        const char* kindName = kind == TTransactionKind::Immediate   ? "IMMEDIATE"
                               : kind == TTransactionKind::Exclusive ? "EXCLUSIVE"
                                                                     : "DEFERRED";
        CheckResult(RunInternal(std::string("BEGIN ") + kindName + " TRANSACTION;"));
    }
    ++TransactionDepth_;
}

bool TSQLite3DB::InTransaction() {
    TConnectionLockGuard guard(*this);
    return TransactionDepth_ > 0;
}

int TSQLite3DB::TransactionDepth() {
    TConnectionLockGuard guard(*this);
    return TransactionDepth_;
}

void TSQLite3DB::CommitTransaction() { EndTransaction("COMMIT TRANSACTION;"); }

void TSQLite3DB::RollbackTransaction() { EndTransaction("ROLLBACK TRANSACTION;"); }

// Only the outermost level reaches the engine; an inner one just counts down.
void TSQLite3DB::EndTransaction(const char* sql) {
    if (TransactionDepth_ == 0) return;
    if (TransactionDepth_ == 1) {
        RequireConnection();
        int result = RunInternal(sql);
        if (result != SQLITE_OK) {
            // When the engine has already ended the transaction the count must follow it, or every
            // later begin on this connection would be taken for a nested one.
            if (sqlite3_get_autocommit(Handle_)) TransactionDepth_ = 0;
            CheckResult(result);
        }
    }
    --TransactionDepth_;
}

void TSQLite3DB::SetLockName(const std::string& name) {
    if (name == LockName_) return;
    LockName_ = name;
    if (name.empty()) {
        ConnectionLock_.reset();
    } else if (!ConnectionLock_) {
        ConnectionLock_ = std::make_unique<std::recursive_mutex>();
    }
}

// The lock exists or not for the whole time other threads share the connection (see SetLockName),
// so a thread that found none to take finds none to leave.
void TSQLite3DB::Lock() {
    if (ConnectionLock_) ConnectionLock_->lock();
}

void TSQLite3DB::Unlock() {
    if (ConnectionLock_) ConnectionLock_->unlock();
}

}  // namespace orvanta
