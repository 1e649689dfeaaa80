// The checks of a mark submission that need nothing but the submission and the school's lists in
// memory: no database read, no lock. A submission that fails them is refused before the main
// connection's lock is taken, so a post that can never be stored neither waits for the lock nor holds
// it, however big it is.
#pragma once

#include <optional>
#include <vector>

#include "base/dates.h"
#include "school/mark_submission.h"
#include "school/school_context.h"
#include "school/score_scale.h"

namespace orvanta {

// The days a mark may be given for; a date outside them is a typing error, not a school day.
TDate FirstScoringDay();  // 1900-01-01
TDate LastScoringDay();   // 2200-12-31

// The scores a category takes.
// Thread-safety: a plain value.
struct TScoreLimits {
    // Scored rule by rule: the score is the sum of the rules' values, each on its rule's scale.
    bool ByRules = false;
    TScoreScale Scale;                // not by rules: the scale of the category's scheme
    std::vector<TScoringRule> Rules;  // by rules: in the order of the parts of the detail text
    // By rules: the least and the most the rules add up to; a rule left empty counts 0.
    long long LowestSum = 0;
    long long HighestSum = 0;
};

TScoreLimits ScoreLimitsOf(const TSchoolContext& school, const TCategory& category);

// nullopt when the submission may go on to the checks under the lock (rights, classes that exist);
// otherwise the refusal, in this order:
//   NoCategory    the category is below 1, unknown, or only groups sub-categories;
//   UnknownClass  more classes than the school has active ones, a class named twice, or a class id
//                 below 1;
//   BadScore      a per-day category with a period other than 0, a per-period one with a period outside
//                 1..MaxPeriodPerDay, a day outside FirstScoringDay..LastScoringDay, or a score that is
//                 neither blank nor a plain whole number on the category's scale. In a category scored
//                 rule by rule the score must lie between LowestSum and HighestSum, and when the
//                 submission is scored rule by rule and brings a class's detail, the detail must hold
//                 one part per rule, each blank or a whole number on its rule's scale (blank for a rule
//                 without a scheme), and the score must be their sum.
// Thread-safety: reads only the context's snapshots; callable from any thread without any lock.
[[nodiscard]] std::optional<TSubmitResult> CheckSubmission(const TSchoolContext& school,
                                                           const TMarkSubmission& submission);

}  // namespace orvanta
