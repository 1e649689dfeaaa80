/*
 * Reads a user's rights from their User row and turns them into the checks a submission applies.
 * The connection overload reads under a lock the caller already holds. The context overload wraps
 * it in its own read transaction. ScorerOf leaves both checks empty for anyone not restricted, so
 * they allow everything. Otherwise it captures copies of the id lists in lambdas that apply the
 * same Holds test as TUserRights.
 */
#include "school/rights.h"

#include <algorithm>

#include "storage/domain.h"
#include "storage/read_transaction.h"

namespace orvanta {

namespace {

// A list's items that were no number read as -1: no id below 1 is ever held, whatever the list says.
bool Holds(const std::vector<int>& ids, long long id) {
    return id > 0 && std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool TUserRights::MayScoreCategory(long long categoryId) const {
    return !Restricted() || Holds(CategoryIDs, categoryId);
}

bool TUserRights::MayScoreClass(long long classId) const { return !Restricted() || Holds(ClassIDs, classId); }

TUserRights ReadRights(TSQLite3DB& connection, int userId) {
    TUserRights rights;
    // An id below 1 skips the query and gives the default guest, whose UserID is 0.
    if (userId < 1) return rights;
    auto row = connection.Query("select UserType,Username,Name,ItemList,ClassList from User where UserID=?",
                                {SqlInt(userId)});
    if (!row->Rewind()) return rights;  // deleted since signing in
    rights.UserID = userId;
    rights.UserType = static_cast<int>(row->ReadInteger(0));
    rights.UserName = row->ReadTextOrEmpty(2);
    // Column 2 is Name and column 1 is Username: the sign-in name stands in when Name is empty.
    if (rights.UserName.empty()) rights.UserName = row->ReadTextOrEmpty(1);
    rights.CategoryIDs = TIntList(row->ReadTextOrEmpty(3), false).Items();
    rights.ClassIDs = TIntList(row->ReadTextOrEmpty(4), false).Items();
    return rights;
}

TUserRights ReadRights(TSchoolContext& school, int userId) {
    if (userId < 1) return {};
    TReadTransaction transaction(school.Db);
    TUserRights rights = ReadRights(transaction.Connection(), userId);
    transaction.Commit();
    return rights;
}

TUserRights ConsoleOperatorRights() {
    TUserRights rights;
    rights.UserID = kConsoleOperatorID;
    rights.UserType = kAdministratorUserType;
    rights.UserName = "控制台";
    return rights;
}

TScorer ScorerOf(const TUserRights& rights) {
    TScorer scorer;
    scorer.UserID = rights.UserID;
    if (!rights.Restricted()) return scorer;
    scorer.MayScoreCategory = [ids = rights.CategoryIDs](long long id) { return Holds(ids, id); };
    scorer.MayScoreClass = [ids = rights.ClassIDs](long long id) { return Holds(ids, id); };
    // This is set only for restricted users, so SaveMarks refuses such a user outright when their
    // class list is empty.
    scorer.ClassListEmpty = rights.ClassIDs.empty();
    return scorer;
}

}  // namespace orvanta
