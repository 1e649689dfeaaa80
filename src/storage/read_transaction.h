// A read transaction on one application database: a consistent view of the data for the length of
// one page or one reply.
#pragma once

#include "storage/database_base.h"

namespace orvanta {

// Thread-safety: one object per thread and request. While it lives, the connection it hands out is
// this thread's alone (it holds that connection's lock), so the queries of other threads never run
// inside this transaction. Construction throws ESQLite3 when the transaction cannot begin.
class TReadTransaction {
public:
    explicit TReadTransaction(TSqliteDataBase& database);
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

    // The connection to run this transaction's queries on.
    TSQLite3DB& Connection() { return Connection_; }
    // Ends the transaction; without it the destructor rolls it back (a read changes nothing either way).
    void Commit() { Transaction_.Commit(); }

private:
    TSQLite3DB& Connection_;
    TLockedTransaction Transaction_;
};

}  // namespace orvanta
