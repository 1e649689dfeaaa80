// The scoring form of the site: the categories to choose from, the chosen category's scheme and
// detail rules, and every active class of the visible grades with what it scored on the day. A
// limited user is offered only what they may score.
#pragma once

#include <string>
#include <vector>

#include "base/dates.h"
#include "school/choices.h"
#include "school/rights.h"
#include "school/score_scale.h"
#include "school/school_context.h"
#include "storage/domain.h"

namespace orvanta {

struct TFormClass {
    int ClassID = 0;
    std::string Caption;  // plain text in the layout's class-name style, lines joined by CR LF
    std::string Score;    // the day's score, empty when the class has none
    std::string Detail;   // the detail text of that mark
};

struct TFormGrade {
    int GradeID = 0;
    std::string Name;
    int SchoolSystemID = 0;
    std::vector<TFormClass> Classes;  // never empty: a grade without active classes is left out
};

struct TScoringForm {
    // The leaf categories, visible ones first; for a limited user those of their list.
    std::vector<TCategoryChoice> Categories;
    // The asked category, or the first choice when none (0) was asked; it need not be a choice. A
    // limited user's category off their list counts as none asked.
    int CategoryID = 0;
    std::string CategoryName;  // empty when CategoryID is not a choice
    int ControlType = 0;       // of the category's scheme; 0 (text box) without one
    TScoreScale Scale;
    bool PerPeriod = false;           // the category is scored per lesson period, not per day
    int Period = 0;                   // 0 for a per-day category; otherwise the asked period, 1 when none
    bool Detailed = false;            // scored rule by rule
    std::vector<TScoringRule> Rules;  // the category's detail rules, in list order
    TDate Day;
    // The grade groups of the form alternate by school system, counting from the one of the first
    // grade of the whole list (hidden or not).
    int FirstSchoolSystemID = 0;
    // Empty when CategoryID < 1. A limited user gets only their classes, and only the grades that
    // hold one of them.
    std::vector<TFormGrade> Grades;
    // A limited user whose class list is empty: there is no class to offer at all (Grades is empty).
    bool NoClassAllowed = false;
};

// Reads the form in one read transaction. For a category scored per day the marks of every period
// count, for one scored per period those of the chosen period. Storage errors throw ESQLite3.
TScoringForm ReadScoringForm(TSchoolContext& school, const TUserRights& rights, int categoryId, const TDate& day,
                             int period);

}  // namespace orvanta
