#include "school/app_scoring.h"

#include "school/category_day_marks.h"
#include "school/choices.h"
#include "storage/read_transaction.h"

namespace orvanta {

namespace {

// The categories of the list the user may score, in list order.
std::shared_ptr<const TCategoryList> ScorableCategories(const TUserRights& rights, const TCategoryList& all) {
    auto list = std::make_shared<TCategoryList>();
    for (const TCategory& category : all)
        if (rights.MayScoreCategory(category.CategoryID)) list->Add(category);
    return list;
}

// The grades of the list that hold one of the user's classes, in list order.
std::shared_ptr<const TGradeList> GradesOfClasses(const TUserRights& rights, const TGradeList& all,
                                                  const TClassList& classes) {
    auto list = std::make_shared<TGradeList>();
    for (const TGrade& grade : all)
        for (const TClass& item : classes)
            if (item.GradeID == grade.GradeID && rights.MayScoreClass(item.ClassID)) {
                list->Add(grade);
                break;
            }
    return list;
}

}  // namespace

TAppScoring ReadAppScoring(TSchoolContext& school, const TUserRights& rights, int categoryId, int gradeId,
                           int period, const TDate& day) {
    TAppScoring screen;
    const auto classes = school.Classes;
    const auto standards = school.ScoreStandards;
    screen.Categories = school.Categories;
    screen.Grades = school.Grades;
    if (rights.Restricted()) {
        screen.Categories = ScorableCategories(rights, *screen.Categories);
        screen.Grades = GradesOfClasses(rights, *screen.Grades, *classes);
        // As on the site's form: a category they may not score is as none asked.
        if (!rights.MayScoreCategory(categoryId)) categoryId = 0;
    }
    const TCategoryList& categories = *screen.Categories;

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
        if (item.GradeID == gradeId && rights.MayScoreClass(item.ClassID)) screen.Classes.push_back({item, {}});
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
