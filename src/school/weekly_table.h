// The weekly table of the site's home page and of the console's overview: one grade's marks in one
// category over the school week of a date, with what its selectors offer.
#pragma once

#include <string>
#include <vector>

#include "base/dates.h"
#include "school/choices.h"
#include "school/rights.h"
#include "school/school_context.h"
#include "school/week_marks.h"
#include "storage/orvanta_db.h"

namespace orvanta {

struct TWeeklyTableRow {
    int ClassID = 0;
    long long NO = 0;
    std::string Name;
    // Per day (Monday first): the marks that count for the category's kind, i.e. those of a lesson
    // period for a per-period category, those of period 0 otherwise.
    std::vector<std::vector<TMarkEntry>> Days;
    // The reader may not see this class's marks: every day is left empty, and shown as withheld
    // rather than as without marks.
    bool Masked = false;
};

struct TWeeklyTable {
    std::vector<TCategoryChoice> Categories;  // leaf categories, visible ones first
    int CategoryID = 0;                       // the chosen one (the first offered when none was asked for)
    bool PerPeriod = false;                   // the chosen category is scored per lesson period
    std::vector<TGradeChoice> Grades;         // visible grades
    int GradeID = 0;
    std::string GradeName;  // empty when GradeID names no visible grade
    TDate Date;             // the chosen date
    TDate Monday;           // the first day shown
    int DayCount = 5;
    TSchoolTerm Term;    // TermNumber 0 when the date lies in no term
    int ChosenWeek = 0;  // 1-based week of the term that holds the date, 0 for none
    std::vector<TWeeklyTableRow> Rows;  // active classes of the grade, in class order
};

// Reads the table in one read transaction. categoryId / gradeId 0 choose the first offered. Errors
// propagate (ESQLite3).
TWeeklyTable ReadWeeklyTable(TSchoolContext& school, const TUserRights& rights, int categoryId, int gradeId,
                             const TDate& date);

// A hidden category's marks are for those who score: a limited reader sees them only for the classes
// of their own list. Everyone else sees every class's.
[[nodiscard]] inline bool MarksWithheld(const TUserRights& rights, bool categoryVisible, int classId) {
    return rights.Restricted() && !categoryVisible && !rights.MayScoreClass(classId);
}

// True when a mark of that period counts for a category of that kind.
inline bool CountsForCategory(bool perPeriod, long long period) { return perPeriod ? period > 0 : period == 0; }

}  // namespace orvanta
