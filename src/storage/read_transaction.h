// A read transaction on one application database: a consistent view of the data for the length of
// one page or one reply.
#pragma once

#include <memory>
#include <optional>

#include "storage/database_base.h"

namespace orvanta {

// Thread-safety: one object per thread and request. While it lives, the connection it hands out is
// this thread's alone: a connection leased from the database's readers when they are open (reads then
// run side by side and never queue behind a write), else the database's own connection under its lock,
// so the queries of other threads never run inside this transaction. Construction throws ESQLite3
// when the transaction cannot begin.
class TReadTransaction {
public:
    explicit TReadTransaction(TSqliteDataBase& database);
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

    // The connection to run this transaction's queries on.
    TSQLite3DB& Connection() { return *Connection_; }
    // Ends the transaction; without it the destructor rolls it back (a read changes nothing either way).
    void Commit() { Transaction_->Commit(); }

private:
    std::shared_ptr<TReadConnectionPool> Readers_;
    TSQLite3DB* Leased_ = nullptr;
    TSQLite3DB* Connection_ = nullptr;
    std::optional<TLockedTransaction> Transaction_;
};

}  // namespace orvanta
