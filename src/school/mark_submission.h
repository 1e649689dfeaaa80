// Storing the scores posted from the scoring form or the app: one category, one day and one period,
// any number of class scores, all or nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "school/school_context.h"

namespace orvanta {

struct TPostedScore {
    long long ClassID = 0;
    std::string Score;                  // as posted: blanks around it do not count, none at all clears
    std::optional<std::string> Detail;  // the rule-by-rule detail, when one was posted for the class
};

struct TMarkSubmission {
    long long CategoryID = 0;
    bool Detailed = false;  // the form scored rule by rule: the posted details are stored
    TDate Day;
    long long Period = 0;
    std::vector<TPostedScore> Scores;  // in the order they were posted
};

// Who submits, and what they may score. The checks left empty allow everything, as for an
// administrator; ScorerOf (school/rights.h) fills them from the requester's rights.
struct TScorer {
    int UserID = 0;  // recorded as the marker of every mark written
    std::function<bool(long long categoryId)> MayScoreCategory;
    std::function<bool(long long classId)> MayScoreClass;
    // A requester whose class list is empty may score nothing at all.
    bool ClassListEmpty = false;

    bool AllowsCategory(long long categoryId) const {
        return !MayScoreCategory || MayScoreCategory(categoryId);
    }
    bool AllowsClass(long long classId) const { return !MayScoreClass || MayScoreClass(classId); }
};

// The values are the replies of the site and the app.
enum class TSubmitResult {
    Saved = 800,
    NoCategory = 801,          // no category chosen (an identifier below 1)
    CategoryNotAllowed = 802,  // the scorer may not score the category; nothing was done
    ClassNotAllowed = 803,     // the scorer may not score one of the classes; nothing was stored
    UnknownClass = 804,        // one of the classes does not exist; nothing was stored
    BadScore = 805,            // one of the scores is no whole number; nothing was stored
    NothingAllowed,            // the scorer has no class at all; nothing was done
};

// Stores the submission in one immediate transaction: a class's empty score deletes its mark of the
// category, day and period, a changed score (or, scoring rule by rule, a changed detail) updates it,
// and a new score inserts one. The classes are taken in post order, and a class posted twice meets
// the effect of its first score. Any refusal rolls back the whole submission; storage errors roll it
// back and throw ESQLite3.
// Thread-safety: callable from any thread; the transaction holds the main connection's lock from its
// begin to its commit or rollback, so submissions never interleave and readers see all of one or none.
[[nodiscard]] TSubmitResult SaveMarks(TSchoolContext& school, const TMarkSubmission& submission,
                                      const TScorer& scorer);

}  // namespace orvanta
