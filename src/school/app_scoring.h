// The app's scoring screen: the chosen category, period and grade, and the grade's active classes
// with the score each has for them on the day. A limited user is offered only what they may score.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/dates.h"
#include "school/rights.h"
#include "school/school_context.h"
#include "storage/domain.h"

namespace orvanta {

struct TAppClassScore {
    TClass Class;
    std::string Score;  // empty when the class has no mark
};

struct TAppScoring {
    // The snapshots the screen was read against (the reply lists them as they were); for a limited
    // user only the categories they may score and the grades that hold one of their classes.
    std::shared_ptr<const TCategoryList> Categories;
    std::shared_ptr<const TGradeList> Grades;
    // The asked category, or the first of the list when none (0) was asked; for a limited user, a
    // category they may not score counts as none asked.
    int CategoryID = 0;
    // The asked grade, or the first visible one when none (0) was asked.
    int GradeID = 0;
    // A known per-day category is scored in period 0, a known per-period one never is (period 1
    // stands in for none); for an unknown category the asked period stays.
    int Period = 0;
    int ScoreSchemeID = 0;  // 0 for an unknown category
    bool PerPeriod = false;
    bool Detailed = false;                // scored rule by rule: detailed and with rules
    std::vector<TAppClassScore> Classes;  // in the order of the class list; a limited user's own only
};

// Reads the screen in one read transaction; storage errors throw ESQLite3.
TAppScoring ReadAppScoring(TSchoolContext& school, const TUserRights& rights, int categoryId, int gradeId,
                           int period, const TDate& day);

}  // namespace orvanta
