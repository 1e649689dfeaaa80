// The duty office's round of a day: for each category (and lesson period) a reader may score, the
// active classes of the visible grades that have no mark yet, grouped by grade, and the current mark of
// each class that has one, with who entered it and when. The site's duty page and the app's JSON both
// render what ReadUnscoredClasses returns.
#pragma once

#include <string>
#include <vector>

#include "base/dates.h"
#include "school/choices.h"
#include "school/rights.h"
#include "school/school_context.h"

namespace orvanta {

// What the reader asks to see; 0 in a field means "every".
struct TUnscoredFilter {
    TDate Day;
    int CategoryID = 0;  // 0: every category the reader may score
    // 0, or a number outside 1..MaxPeriodPerDay: every period of a per-period category. A per-day
    // category is always scored in period 0, whatever is asked here.
    int Period = 0;
    int GradeID = 0;  // 0: every visible grade
};

struct TUnscoredClass {
    int ClassID = 0;
    std::string Name;  // in the layout's class-name style, plain text (lines joined by CR LF)
};

struct TUnscoredGrade {
    int GradeID = 0;
    std::string Name;
    std::vector<TUnscoredClass> Classes;  // never empty, in class-list order
};

// One (category, period) that is due on the day.
struct TDueItem {
    int CategoryID = 0;
    std::string Name;  // as stored; a hidden category is marked by Visible, not in the name
    bool Visible = true;
    bool PerPeriod = false;
    int Period = 0;                      // 0 for a per-day category
    int Count = 0;                       // unscored classes over all grades
    std::vector<TUnscoredGrade> Grades;  // the grades with an unscored class, in grade-list order
};

// The mark a class shows for one item: of the day's marks of that category, period and class the one
// entered last (the latest CreateDate, then the highest MarkID).
struct TCurrentMark {
    int CategoryID = 0;
    int Period = 0;
    int ClassID = 0;
    int GradeID = 0;        // the class's grade now
    std::string ClassName;  // as TUnscoredClass::Name
    std::string Score;      // shortest decimal text ("9", "9.5")
    int MarkerID = 0;
    std::string MarkerName;    // the user's name (the sign-in name when it is empty); "" when the user is gone
    std::string MarkDateTime;  // local "yyyy-MM-dd HH:mm:ss"
};

// Thread-safety: a plain value, built by one request and used by it alone.
struct TUnscoredDay {
    TDate Day;
    // The day lies in a term of the calendar and its weekday is one of the MaxDayPerWeek school days;
    // on any other day nothing is due and Items and Marks stay empty.
    bool SchoolDay = false;
    int MaxPeriodPerDay = 0;
    int Total = 0;                  // the sum of the items' counts
    // What the reader's selectors offer, whatever the filter and the day: the categories they may score
    // (leaf categories in category-list order; hidden ones too), and the visible grades that hold a
    // class they may score (grade-list order). Both empty for a guest.
    std::vector<TCategoryChoice> Categories;
    std::vector<TGradeChoice> Grades;
    std::vector<TDueItem> Items;    // category-list order, then period
    std::vector<TCurrentMark> Marks;  // item order, then class order (grade list, then class list)
};

// Reads the day in one read transaction: the calendar and one indexed query for the marks of the day
// (with their markers' names); the categories, grades and classes come from the in-memory lists. A
// limited reader sees only the categories and classes they may score, an administrator all of them; a
// guest may score nothing and is shown nothing (no choices, items or marks; the calendar is not even
// read, so SchoolDay stays false). Categories that only group others
// are never scored and so never due. Storage errors throw ESQLite3.
TUnscoredDay ReadUnscoredClasses(TSchoolContext& school, const TUserRights& rights, const TUnscoredFilter& filter);

}  // namespace orvanta
