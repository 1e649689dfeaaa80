/*
 * Stores a new password hash for one user in an immediate transaction and reports whether a row
 * matched.
 */
#include "school/password_reset.h"

namespace orvanta {

bool ResetUserPassword(TDBOrvanta& db, int userId, const std::string& passwordHash) {
    TSQLite3DB& connection = db.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    connection.Execute("update User set Password=?1 where UserID=?2",
                       {TSqlParam(passwordHash), SqlInt(userId)});
    // No changed row means no such account; returning before Commit leaves the transaction
    // uncommitted.
    if (connection.ChangedRows() == 0) return false;
    transaction.Commit();
    return true;
}

}  // namespace orvanta
