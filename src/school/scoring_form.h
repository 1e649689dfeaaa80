// The scoring form of the site: the categories to choose from, the chosen category's scheme and
// detail rules, and every active class of the visible grades with what it scored on the day.
#pragma once

#include <string>
#include <vector>

#include "base/dates.h"
#include "school/choices.h"
#include "school/school_context.h"
#include "storage/domain.h"

namespace orvanta {

// The scale of a score scheme as a form offers it.
struct TScoreScale {
    int Min = 0;
    int Max = 100;
    int Step = 1;
    std::vector<std::string> Tags;  // label of the k-th value, may be shorter than the scale
};

TScoreScale ScaleOf(const TScoreScheme& scheme);

// A detail rule of a detailed category, scored on the scale of its own scheme.
struct TScoringRule {
    std::string Note;
    bool HasScheme = false;  // the rule's scheme may have been deleted; such a rule gets no input
    int ControlType = 0;
    TScoreScale Scale;
};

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
    std::vector<TCategoryChoice> Categories;  // the leaf categories, visible ones first
    // The asked category, or the first choice when none (0) was asked; it need not be a choice.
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
    std::vector<TFormGrade> Grades;  // empty when CategoryID < 1
};

// Reads the form in one read transaction. For a category scored per day the marks of every period
// count, for one scored per period those of the chosen period. Storage errors throw ESQLite3.
TScoringForm ReadScoringForm(TSchoolContext& school, int categoryId, const TDate& day, int period);

}  // namespace orvanta
