// The scores a score scheme allows, as the scoring form offers them and a submission is held to: the
// scale of a scheme, and the detail rules of a category scored rule by rule.
#pragma once

#include <string>
#include <vector>

#include "storage/domain.h"

namespace orvanta {

// The scale of a score scheme. Without a scheme a category is scored as this default says: 0 to 100
// in steps of 1.
// Thread-safety: a plain value.
struct TScoreScale {
    int Min = 0;
    int Max = 100;
    int Step = 1;
    std::vector<std::string> Tags;  // label of the k-th value, may be shorter than the scale

    // The scale's values are Min, Min + Step, ... up to Max, the ones a drop-down offers; a step below
    // 1 offers every whole number of the range.
    [[nodiscard]] bool Allows(long long score) const;
};

TScoreScale ScaleOf(const TScoreScheme& scheme);

// A detail rule of a detailed category, scored on the scale of its own scheme.
// Thread-safety: a plain value.
struct TScoringRule {
    std::string Note;
    bool HasScheme = false;  // the rule's scheme may have been deleted; such a rule gets no input
    int ControlType = 0;
    TScoreScale Scale;
};

// The detail rules of the category in list order, the order of the parts of a mark's detail text.
std::vector<TScoringRule> ScoringRulesOf(const TScoreStandardList& standards, const TScoreSchemeList& schemes,
                                         int categoryId);

}  // namespace orvanta
