#include "storage/sqlite_db.h"

namespace orvanta {

TLockedTransaction::TLockedTransaction(TSQLite3DB& db, TTransactionKind kind) : Db_(db) {
    Db_.Lock();
    try {
        Db_.BeginTransaction(kind);
    } catch (...) {
        Db_.Unlock();
        throw;
    }
    Open_ = true;
}

TLockedTransaction::~TLockedTransaction() {
    if (Open_) {
        try {
            Rollback();
        } catch (...) {
        }
    }
    Db_.Unlock();
}

// The analysis cannot follow the lock that the constructor took on Db_ into the other member
// functions, so the two that end the transaction are not checked; the constructor and the
// destructor are.
void TLockedTransaction::Commit() NO_THREAD_SAFETY_ANALYSIS {
    if (!Open_) return;
    // A failed commit leaves the transaction open for the rollback of the destructor.
    Db_.CommitTransaction();
    Open_ = false;
}

void TLockedTransaction::Rollback() NO_THREAD_SAFETY_ANALYSIS {
    if (!Open_) return;
    Open_ = false;
    Db_.RollbackTransaction();
}

}  // namespace orvanta
