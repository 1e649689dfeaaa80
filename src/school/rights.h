// What the requester may do with the school's data: who they are, whether their rights are limited,
// and the categories and classes they may score.
#pragma once

#include <string>
#include <vector>

#include "school/mark_submission.h"
#include "school/school_context.h"
#include "storage/sqlite_db.h"

namespace orvanta {

// The User table's types are 0 teacher, 1 student and 2 administrator; only the administrator is
// unlimited, and any other stored value counts as limited, never as more.
inline constexpr int kAdministratorUserType = 2;

// Thread-safety: a plain value, read for one request and used by it alone.
struct TUserRights {
    int UserID = 0;  // 0 for a guest
    int UserType = -1;
    std::string UserName;  // the user's name, or the sign-in name when the name is empty
    // The ids of the user's ItemList and ClassList in their stored order; items that are no number
    // read as -1, which names nothing.
    std::vector<int> CategoryIDs;
    std::vector<int> ClassIDs;

    [[nodiscard]] bool SignedIn() const { return UserID > 0; }
    // Limited to the lists: a signed-in user who is no administrator. Guests are not limited, since
    // whatever they see, everyone sees; they may score nothing, which the submission decides.
    [[nodiscard]] bool Restricted() const { return SignedIn() && UserType != kAdministratorUserType; }
    [[nodiscard]] bool MayScoreCategory(long long categoryId) const;
    [[nodiscard]] bool MayScoreClass(long long classId) const;
    // A limited user's class list holds nothing at all.
    [[nodiscard]] bool ClassListEmpty() const { return Restricted() && ClassIDs.empty(); }
};

// The console's operator works at the server itself with an administrator's rights and no account of
// the User table; the id is one no account is given.
inline constexpr int kConsoleOperatorID = 0x7FFFFFFF;
TUserRights ConsoleOperatorRights();

// The rights of the user as the User row says now, so that a change by an administrator applies to
// the very next request; the session's copy of the user type is never trusted. An id below 1, or one
// whose row is gone, gives a guest. Storage errors throw ESQLite3.
TUserRights ReadRights(TSchoolContext& school, int userId);
// The same on a connection whose lock the caller holds: a writer checks the rights under its own lock
// rather than waiting for a reader while holding it.
TUserRights ReadRights(TSQLite3DB& connection, int userId);

// The submission checks for these rights: none for an administrator, the lists for a limited user.
// Guests have to be turned away before, as nothing here stops them.
TScorer ScorerOf(const TUserRights& rights);

}  // namespace orvanta
