// Storing the scores posted from the scoring form or the app: one category, one day and one period,
// any number of class scores, all or nothing.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dates.h"
#include "school/school_context.h"

namespace orvanta {

// Thread-safety: plain values, owned by the request that posts them.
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
// Thread-safety: a plain value; the checks are called on the submitting thread only.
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
    NoCategory = 801,          // no category, or one that cannot be scored; nothing was done
    CategoryNotAllowed = 802,  // the scorer may not score the category; nothing was done
    ClassNotAllowed = 803,     // the scorer may not score one of the classes, or no class at all; nothing was stored
    UnknownClass = 804,        // a class that does not exist or is named twice, or too many; nothing was stored
    BadScore = 805,            // a score, the period or the day is not one the category takes; nothing was stored
};

using TSubmitClock = std::chrono::steady_clock;

// A submission still writing when its deadline passed; it has been rolled back.
// Thread-safety: immutable once thrown.
class ESubmissionTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stores the submission in one immediate transaction, after the checks of CheckSubmission
// (school/submission_check.h), the scorer's rights and the existence of every class (inactive classes
// may still be scored): a class's empty score deletes its mark of the category, day and period, a
// changed score (or, scoring rule by rule, a changed detail) updates it, and a new score inserts one.
// Details are stored only for a category scored rule by rule. Any refusal rolls back the whole
// submission; storage errors roll it back and throw ESQLite3. The deadline is looked at before every
// class and before the commit: once it has passed the submission is rolled back and
// ESubmissionTimedOut thrown, so a submission never holds the connection much longer than its caller
// allows.
// Thread-safety: callable from any thread; the transaction holds the main connection's lock from its
// begin to its commit or rollback, so submissions never interleave and readers see all of one or none.
[[nodiscard]] TSubmitResult SaveMarks(TSchoolContext& school, const TMarkSubmission& submission,
                                      const TScorer& scorer,
                                      TSubmitClock::time_point deadline = TSubmitClock::time_point::max());

}  // namespace orvanta
