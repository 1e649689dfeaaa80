#include "school/app_scoring.h"

#include "school/category_day_marks.h"
#include "school/choices.h"
#include "storage/read_transaction.h"

namespace orvanta {

TAppScoring ReadAppScoring(TSchoolContext& school, int categoryId, int gradeId, int period,
                           const TDate& day) {
    TAppScoring screen;
    screen.Categories = school.Categories;
    screen.Grades = school.Grades;
    const TCategoryList& categories = *screen.Categories;
    const auto classes = school.Classes;
    const auto standards = school.ScoreStandards;

    auto applyCategory = [&](const TCategory* category) {
        if (!category) return;
        screen.ScoreSchemeID = category->ScoreSchemeID;
        if (!category->Optional)
            period = 0;
        else if (period == 0)
            period = 1;
    };
    if (categoryId > 0) applyCategory(categories.FindByID(categoryId));
    if (categoryId == 0) {
        categoryId = FirstAppCategoryID(categories);
        applyCategory(categories.FindByID(categoryId));
    }
    if (gradeId == 0) gradeId = FirstVisibleGradeID(*screen.Grades);
    screen.CategoryID = categoryId;
    screen.GradeID = gradeId;
    screen.Period = period;
    const TCategory* category = categories.FindByID(categoryId);
    screen.PerPeriod = category && category->Optional;
    screen.Detailed = HasScoreStandards(categories, *standards, categoryId);

    for (const TClass& item : *classes)
        if (item.GradeID == gradeId) screen.Classes.push_back({item, {}});
    if (screen.Classes.empty()) return screen;

    // The marks carry the grade of the day they were given, which a promoted class has left: the
    // day's marks are matched by class alone.
    TReadTransaction transaction(school.Db);
    const std::vector<TDayMark> marks =
        ReadCategoryDayMarks(transaction.Connection(), categoryId, period, day);
    transaction.Commit();
    const auto firstMarks = FirstMarkPerClass(marks);
    for (TAppClassScore& entry : screen.Classes)
        if (const auto mark = firstMarks.find(entry.Class.ClassID); mark != firstMarks.end())
            entry.Score = mark->second->Score;
    return screen;
}

}  // namespace orvanta
