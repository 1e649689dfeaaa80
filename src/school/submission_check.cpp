/*
 * Validates a mark submission against the school's in-memory category, class and scheme lists,
 * refusing it with the first failing reason. CheckSubmission runs the checks in a fixed order:
 * category, then class ids, then period and day, then each score. The score check uses the limits
 * that ScoreLimitsOf builds once per submission. For a category scored rule by rule, ScoreAllowed
 * holds each score to the rules' sum range and, when a detail comes with it, passes the detail to
 * DetailSum, which must give exactly that score.
 */
#include "school/submission_check.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "base/text_helpers.h"
#include "school/posted_number.h"

namespace orvanta {

namespace {

const TCategory* ScoredCategory(const TCategoryList& categories, long long categoryId) {
    // The id is range-checked as a long long before the cast, so an id above the int range is
    // refused instead of wrapping to some other category's id.
    if (categoryId < 1 || categoryId > std::numeric_limits<int>::max()) return nullptr;
    const TCategory* category = categories.FindByID(static_cast<int>(categoryId));
    if (!category) return nullptr;
    // A category with sub-categories only groups them; the form never offers it.
    const bool groups = std::any_of(categories.begin(), categories.end(),
                                    [&](const TCategory& other) { return other.ParentID == category->CategoryID; });
    return groups ? nullptr : category;
}

bool PeriodFits(const TCategory& category, long long period, int maxPeriodPerDay) {
    // A per-period category needs 1..maxPeriodPerDay; a per-day one only period 0, e.g. with 8
    // periods, 8 passes for per-period and 0 for per-day.
    return category.Optional ? period >= 1 && period <= maxPeriodPerDay : period == 0;
}

// The sum of a detail text's parts ("4`4`2", blanks for rules left empty), or nullopt when the text
// is not one part per rule with each part allowed by its rule.
std::optional<long long> DetailSum(const std::vector<TScoringRule>& rules, std::string_view detail) {
    long long sum = 0;
    std::size_t index = 0;
    while (true) {
        const std::size_t end = detail.find(kListSeparator);
        const std::string_view part = detail.substr(0, end);
        // Checked before a rule is consumed, so a text with more parts than rules is refused at
        // the first extra part.
        if (index >= rules.size()) return std::nullopt;
        const TScoringRule& rule = rules[index++];
        const TPostedNumber value = ReadPostedNumber(part);
        if (value.IsNumber()) {
            // A rule without a scheme takes only a blank part; a number there refuses the whole
            // detail.
            if (!rule.HasScheme || !rule.Scale.Allows(value.Value)) return std::nullopt;
            sum += value.Value;
        } else if (!Trim(part).empty()) {
            return std::nullopt;
        }
        // The last part has no separator after it; its absence ends the loop.
        if (end == std::string_view::npos) break;
        detail.remove_prefix(end + 1);
    }
    // With three rules, "4`4`2" sums to 10 and "4``2" to 6, while "4`4" stops at index 2 and is
    // refused.
    if (index != rules.size()) return std::nullopt;
    return sum;
}

bool ScoreAllowed(const TScoreLimits& limits, const TPostedScore& posted, bool withDetail) {
    const TPostedNumber score = ReadPostedNumber(posted.Score);
    // Any non-number other than a blank text, such as malformed input, is refused.
    if (!score.IsNumber()) return score.Kind == TPostedNumberKind::NoNumber && Trim(posted.Score).empty();  // blank clears
    if (!limits.ByRules) return limits.Scale.Allows(score.Value);
    if (score.Value < limits.LowestSum || score.Value > limits.HighestSum) return false;
    // A blank detail, like none, leaves the rules unsaid; the score alone is then held to their sums.
    if (!withDetail || !posted.Detail || Trim(*posted.Detail).empty()) return true;
    const std::optional<long long> sum = DetailSum(limits.Rules, *posted.Detail);
    return sum && *sum == score.Value;
}

}  // namespace

TDate FirstScoringDay() { return TDate(1900, 1, 1); }
TDate LastScoringDay() { return TDate(2200, 12, 31); }

TScoreLimits ScoreLimitsOf(const TSchoolContext& school, const TCategory& category) {
    TScoreLimits limits;
    if (HasScoreStandards(*school.Categories, *school.ScoreStandards, category.CategoryID)) {
        limits.ByRules = true;
        limits.Rules = ScoringRulesOf(*school.ScoreStandards, *school.ScoreSchemes, category.CategoryID);
        for (const TScoringRule& rule : limits.Rules) {
            if (!rule.HasScheme) continue;
            // An empty rule counts 0, so each rule lowers the minimum only by a negative Min and
            // raises the maximum only by a positive Max: scales -2..5 and 1..3 give LowestSum -2
            // and HighestSum 8.
            limits.LowestSum += std::min(0, rule.Scale.Min);
            limits.HighestSum += std::max(0, rule.Scale.Max);
        }
    } else if (const TScoreScheme* scheme = school.ScoreSchemes->FindByID(category.ScoreSchemeID)) {
        // A scheme id not in the list leaves the default Scale.
        limits.Scale = ScaleOf(*scheme);
    }
    return limits;
}

std::optional<TSubmitResult> CheckSubmission(const TSchoolContext& school, const TMarkSubmission& submission) {
    const TCategory* category = ScoredCategory(*school.Categories, submission.CategoryID);
    if (!category) return TSubmitResult::NoCategory;

    // More entries than the school has classes must repeat or invent one, so this is refused
    // before any set is built.
    if (submission.Scores.size() > school.Classes->Count()) return TSubmitResult::UnknownClass;
    std::unordered_set<long long> classes;
    classes.reserve(submission.Scores.size());
    for (const TPostedScore& posted : submission.Scores)
        if (posted.ClassID < 1 || !classes.insert(posted.ClassID).second) return TSubmitResult::UnknownClass;

    if (!PeriodFits(*category, submission.Period, school.Layout.MaxPeriodPerDay)) return TSubmitResult::BadScore;
    if (submission.Day < FirstScoringDay() || submission.Day > LastScoringDay()) return TSubmitResult::BadScore;

    const TScoreLimits limits = ScoreLimitsOf(school, *category);
    // Details are held to the rules only when the submission says it is detailed and the category
    // is scored by rules; otherwise any detail is ignored.
    const bool withDetail = submission.Detailed && limits.ByRules;
    for (const TPostedScore& posted : submission.Scores)
        if (!ScoreAllowed(limits, posted, withDetail)) return TSubmitResult::BadScore;
    return std::nullopt;
}

}  // namespace orvanta
