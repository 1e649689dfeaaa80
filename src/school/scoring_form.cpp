/*
 * Assembles the scoring page for one category and day in a single read transaction. It gathers the
 * leaf categories the user may score and the chosen category's scheme, period mode and detail
 * rules. It then lists the visible grades' active classes the user may score, each with its first
 * mark of the day. Classes are read once for the school and marks once for the category, then
 * matched by id.
 */
#include "school/scoring_form.h"

#include <optional>
#include <unordered_map>

#include "base/text_helpers.h"
#include "school/category_day_marks.h"
#include "storage/read_transaction.h"

namespace orvanta {

namespace {

// One active class as read from storage, before its caption is built.
struct TClassRow {
    int ClassID = 0;
    long long NO = 0;
    std::string Name;
};

// Active classes by grade, in form order within each grade: one read for the whole school.
std::unordered_map<int, std::vector<TClassRow>> ReadActiveClasses(TSQLite3DB& connection) {
    // Columns are read by position (0 ClassID, 1 GradeID, 2 NO, 3 Name); each grade's classes come
    // by number, then name, then id, and grouping keeps that order.
    auto rows = connection.Query(
        "select ClassID,GradeID,NO,Name from Class where Actived=1 order by GradeID,NO,Name COLLATE "
        "chinese_desc,ClassID;");
    std::unordered_map<int, std::vector<TClassRow>> byGrade;
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext())
        byGrade[static_cast<int>(rows->ReadInteger(1))].push_back(
            {static_cast<int>(rows->ReadInteger(0)), rows->ReadInteger(2), rows->ReadTextOrEmpty(3)});
    return byGrade;
}

}  // namespace

TScoringForm ReadScoringForm(TSchoolContext& school, const TUserRights& rights, int categoryId, const TDate& day,
                             int period) {
    const auto schemes = school.ScoreSchemes;
    const auto grades = school.Grades;
    const auto categories = school.Categories;
    const auto standards = school.ScoreStandards;

    TScoringForm form;
    form.Day = day;
    form.NoClassAllowed = rights.ClassListEmpty();
    // A limited user is never given a form they could not post: another category is as none asked.
    if (!rights.MayScoreCategory(categoryId)) categoryId = 0;
    TReadTransaction transaction(school.Db);
    TSQLite3DB& connection = transaction.Connection();

    // Categories with sub-categories only group others and are never scored themselves.
    auto choices = connection.Query(
        "select CategoryID,Name,Visibled from Category where CategoryID not in (select ParentID from "
        "Category) "
        "order by Visibled desc,ViewIndex,CategoryID;");
    for (choices->Rewind(); !choices->AtEnd(); choices->MoveNext()) {
        TCategoryChoice choice{static_cast<int>(choices->ReadInteger(0)), choices->ReadTextOrEmpty(1),
                               choices->ReadInteger(2) != 0};
        // Categories the user may not score are skipped before the default is taken, so with none
        // asked a limited user gets their first allowed category.
        if (!rights.MayScoreCategory(choice.CategoryID)) continue;
        if (categoryId == 0) categoryId = choice.CategoryID;
        // An asked id that is no choice, such as a parent category, keeps its id but leaves
        // CategoryName empty.
        if (choice.CategoryID == categoryId) form.CategoryName = choice.Name;
        form.Categories.push_back(std::move(choice));
    }
    form.CategoryID = categoryId;

    long long optional = 0;
    // With no choices the scheme is not looked up, leaving the text box, the default scale and
    // per-day scoring.
    if (!form.Categories.empty()) {
        auto category = connection.Query("select ScoreSchemeID,Optional from Category where CategoryID=?",
                                         {SqlInt(categoryId)});
        // An id without a row leaves the defaults; a scheme id the list lacks leaves ControlType 0
        // and the 0 to 100 scale.
        if (category->Rewind()) {
            if (const TScoreScheme* scheme = schemes->FindByID(static_cast<int>(category->ReadInteger(0)))) {
                form.ControlType = scheme->ControlType;
                form.Scale = ScaleOf(*scheme);
            }
            optional = category->ReadInteger(1);
        }
    }
    form.PerPeriod = optional >= 1;
    // Optional 1 or more makes it per-period: period 0 becomes 1 and period 3 stays 3, while a
    // per-day category always gets 0.
    form.Period = !form.PerPeriod ? 0 : period == 0 ? 1 : period;
    form.Detailed = HasScoreStandards(*categories, *standards, categoryId);
    form.Rules = ScoringRulesOf(*standards, *schemes, categoryId);

    if (categoryId >= 1 && !grades->Empty() && !form.NoClassAllowed) {
        // Taken before hidden grades are skipped, so hiding the first grade does not shift the
        // alternation.
        form.FirstSchoolSystemID = grades->Item(0).SchoolSystemID;
        const std::vector<TDayMark> marks =
            ReadCategoryDayMarks(connection, categoryId,
                                 form.Period > 0 ? std::optional<long long>(form.Period) : std::nullopt, day);
        const auto firstMarks = FirstMarkPerClass(marks);
        const auto classes = ReadActiveClasses(connection);
        for (const TGrade& grade : *grades) {
            if (!grade.Visibled) continue;
            const auto found = classes.find(grade.GradeID);
            if (found == classes.end()) continue;
            TFormGrade formGrade{grade.GradeID, grade.Name, grade.SchoolSystemID, {}};
            for (const TClassRow& row : found->second) {
                if (!rights.MayScoreClass(row.ClassID)) continue;
                TFormClass item;
                item.ClassID = row.ClassID;
                item.Caption = ClassDisplayName(*grades, school.Layout.ClassNameStyle, 0, grade.Name,
                                                std::to_string(row.NO), false, row.Name);
                if (const auto mark = firstMarks.find(row.ClassID); mark != firstMarks.end()) {
                    item.Score = mark->second->Score;
                    item.Detail = mark->second->Detail;
                }
                formGrade.Classes.push_back(std::move(item));
            }
            // A grade left without a class the user may score is dropped, so a limited user sees
            // only grades holding one of their classes.
            if (!formGrade.Classes.empty()) form.Grades.push_back(std::move(formGrade));
        }
    }
    transaction.Commit();
    return form;
}

}  // namespace orvanta
