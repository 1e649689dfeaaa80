#include "storage/read_transaction.h"

namespace orvanta {

TReadTransaction::TReadTransaction(TSqliteDataBase& database)
    : Connection_(database.Connection()), Transaction_(Connection_, TTransactionKind::Deferred) {}

}  // namespace orvanta
