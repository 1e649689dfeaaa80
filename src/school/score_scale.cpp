/*
 * Builds the scales scores are checked against from stored schemes, both for a category and for
 * each of its detail rules.
 */
#include "school/score_scale.h"

#include "base/text_helpers.h"

namespace orvanta {

bool TScoreScale::Allows(long long score) const {
    if (score < Min || score > Max) return false;
    // With Min 2 and Step 3, scores 5 and 8 pass but 6 does not; a step below 1 lets any in-range
    // score pass.
    return Step < 1 || (score - Min) % Step == 0;
}

TScoreScale ScaleOf(const TScoreScheme& scheme) {
    TScoreScale scale;
    scale.Min = scheme.Min;
    scale.Max = scheme.Max;
    scale.Step = scheme.Step;
    scale.Tags = SplitByChar(scheme.Tag, kListSeparator);
    return scale;
}

std::vector<TScoringRule> ScoringRulesOf(const TScoreStandardList& standards, const TScoreSchemeList& schemes,
                                         int categoryId) {
    std::vector<TScoringRule> rules;
    for (const TScoreStandard& standard : standards) {
        if (standard.CategoryID != categoryId) continue;
        TScoringRule rule;
        rule.Note = standard.Note;
        // A rule whose scheme is gone still stays in the list, so the later rules keep their
        // positions.
        if (const TScoreScheme* scheme = schemes.FindByID(standard.ScoreSchemeID)) {
            rule.HasScheme = true;
            rule.ControlType = scheme->ControlType;
            rule.Scale = ScaleOf(*scheme);
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

}  // namespace orvanta
