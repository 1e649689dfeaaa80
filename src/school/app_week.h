// The app's home data: the weekly marks of one grade in one category, with the master data lists the
// app chooses from.
#pragma once

#include <memory>
#include <vector>

#include "base/dates.h"
#include "school/rights.h"
#include "school/school_context.h"
#include "school/week_marks.h"
#include "storage/orvanta_db.h"

namespace orvanta {

struct TAppWeek {
    // The snapshots the data was read against (the reply lists them as they were).
    std::shared_ptr<const TCategoryList> Categories;
    std::shared_ptr<const TGradeList> Grades;
    int CategoryID = 0;  // the chosen one, else the first category of the list
    bool PerPeriod = false;
    int GradeID = 0;  // the chosen one, else the first visible grade
    TDate Date;
    int DayCount = 5;
    TSchoolTerm Term;    // TermNumber 0 when the date lies in no term (or the calendar could not be read)
    int WeekIndex = -1;  // 0-based week of the term that holds the date, -1 for none
    std::vector<TClass> Classes;  // active classes of the grade, in list order
    // Per class (as Classes) and day (Monday first): the marks that count for the category's kind.
    std::vector<std::vector<std::vector<TMarkEntry>>> Days;
    // Per class (as Classes): the reader may not see its marks (as in the weekly table); its days
    // are left empty.
    std::vector<bool> Masked;
};

// Reads the week in one read transaction. Errors of the mark reads propagate (ESQLite3); an
// unreadable calendar is logged and means no term, as the app has always been answered.
TAppWeek ReadAppWeek(TSchoolContext& school, const TUserRights& rights, int categoryId, int gradeId,
                     const TDate& date);

}  // namespace orvanta
