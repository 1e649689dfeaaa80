/*
 * Builds the app's weekly view. It picks a default category and grade when 0 is asked, looks up
 * the term that holds the date, and reads the grade's marks for the week in one read transaction.
 * It then files those marks per class and per day. The lists and classes are taken from the school
 * context at the start, so the reply and the loop both use the snapshots that were in place when
 * the read began.
 */
#include "school/app_week.h"

#include "school/choices.h"
#include "school/weekly_table.h"
#include "storage/read_transaction.h"

namespace orvanta {

TAppWeek ReadAppWeek(TSchoolContext& school, const TUserRights& rights, int categoryId, int gradeId,
                     const TDate& date) {
    TAppWeek week;
    week.Categories = school.Categories;
    week.Grades = school.Grades;
    const auto classes = school.Classes;
    week.Date = date;
    week.DayCount = school.DaysPerWeek();

    if (categoryId == 0) categoryId = FirstAppCategoryID(*week.Categories);
    week.CategoryID = categoryId;
    const TCategory* category = week.Categories->FindByID(categoryId);
    week.PerPeriod = category && category->Optional;
    // An id that names no category hides nothing.
    const bool categoryVisible = !category || category->Visibled;
    if (gradeId == 0) gradeId = FirstVisibleGradeID(*week.Grades);
    week.GradeID = gradeId;

    TReadTransaction transaction(school.Db);
    TSQLite3DB& db = transaction.Connection();
    try {
        week.Term = FindSchoolTerm(db, date);
    } catch (const std::exception& error) {
        school.Db.LogError(error.what());
    }
    // Term keeps its default when the lookup throws; WeekOf counts from 1, so subtracting 1 gives
    // the 0-based index (the term's second week gives 1).
    week.WeekIndex = week.Term.WeekOf(date) - 1;

    const TWeekMarks marks = ReadWeekMarks(db, categoryId, gradeId, date.Monday(), week.DayCount);
    transaction.Commit();

    for (const TClass& item : *classes) {
        if (item.GradeID != gradeId) continue;
        week.Classes.push_back(item);
        // The day lists are added before the mask test, so Days stays index-aligned with Classes
        // and Masked even for a masked class.
        auto& days = week.Days.emplace_back(static_cast<std::size_t>(week.DayCount));
        const bool masked = MarksWithheld(rights, categoryVisible, item.ClassID);
        week.Masked.push_back(masked);
        if (masked) continue;
        for (int p = 0; p < week.DayCount; ++p)
            for (const TMarkEntry& mark : marks.Day(item.ClassID, p))
                if (CountsForCategory(week.PerPeriod, mark.Period)) days[static_cast<std::size_t>(p)].push_back(mark);
    }
    return week;
}

}  // namespace orvanta
