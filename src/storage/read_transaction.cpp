#include "storage/read_transaction.h"

#include "storage/read_pool.h"

namespace orvanta {

TReadTransaction::TReadTransaction(TSqliteDataBase& database) : Readers_(database.Readers()) {
    if (Readers_) Leased_ = Readers_->Acquire();
    Connection_ = Leased_ ? Leased_ : &database.Connection();
    try {
        Transaction_.emplace(*Connection_, TTransactionKind::Deferred);
    } catch (...) {
        if (Leased_) Readers_->Release(Leased_);
        throw;
    }
}

TReadTransaction::~TReadTransaction() {
    Transaction_.reset();  // ends the transaction before the connection goes back to the pool
    if (Leased_) Readers_->Release(Leased_);
}

}  // namespace orvanta
