/*
 * Builds one day's duty view: for each (category, period) a reader may score, the classes still
 * without a mark, and the current mark of each class that has one. The scorable categories and
 * in-scope classes come from the in-memory lists, filtered by the reader's rights. A read
 * transaction then checks the calendar and, only on a school day, reads the day's marks once
 * through ReadDayMarks, which keeps the latest mark per (category, period, class) key. After
 * commit, every due item from DueItems is matched against that map grade by grade. Each class
 * lands either among the item's unscored classes or in the result's marks.
 */
#include "school/unscored_classes.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "base/text_helpers.h"
#include "school/mark_days.h"
#include "storage/read_transaction.h"

namespace orvanta {

namespace {

// A class the reader may see, with its grade's name for the caption.
struct TScopeClass {
    const TClass* Class = nullptr;
    std::string Name;
};

struct TScopeGrade {
    const TGrade* Grade = nullptr;
    std::vector<TScopeClass> Classes;
};

// The active classes of the visible grades that the reader may score, by grade in grade-list order.
std::vector<TScopeGrade> ClassesInScope(const TSchoolContext& school, const TGradeList& grades,
                                        const TClassList& classes, const TUserRights& rights) {
    std::vector<TScopeGrade> scope;
    for (const TGrade& grade : grades) {
        if (!grade.Visibled) continue;
        TScopeGrade entry{&grade, {}};
        for (const TClass& item : classes) {
            if (item.GradeID != grade.GradeID || !rights.MayScoreClass(item.ClassID)) continue;
            entry.Classes.push_back({&item, ClassDisplayName(grades, school.Layout.ClassNameStyle, 0, grade.Name,
                                                             std::to_string(item.NO), false, item.Name)});
        }
        // A grade is kept even when none of its classes is in scope; both loops in
        // ReadUnscoredClasses skip such grades.
        scope.push_back(std::move(entry));
    }
    return scope;
}

// The categories the reader may score: those that group no others (which are never scored themselves).
std::vector<const TCategory*> ScoredCategories(const TCategoryList& categories, const TUserRights& rights) {
    // Parents are gathered in one pass so the second pass needs only one set lookup per category
    // instead of a scan of the list.
    std::set<int> parents;
    for (const TCategory& category : categories)
        if (category.ParentID != 0) parents.insert(category.ParentID);
    std::vector<const TCategory*> scored;
    for (const TCategory& category : categories)
        if (category.CategoryID > 0 && parents.count(category.CategoryID) == 0 &&
            rights.MayScoreCategory(category.CategoryID))
            scored.push_back(&category);
    return scored;
}

// The (category, period) items of the filter, without their classes yet.
std::vector<TDueItem> DueItems(const std::vector<const TCategory*>& categories, const TUnscoredFilter& filter,
                               int maxPeriod) {
    // With 8 periods, Period 3 gives one item for period 3, while Period 0 or 9 gives periods 1 to
    // 8.
    const bool onePeriod = filter.Period >= 1 && filter.Period <= maxPeriod;
    std::vector<TDueItem> items;
    for (const TCategory* category : categories) {
        // A filter category that is not among the scorable ones yields no items at all.
        if (filter.CategoryID != 0 && category->CategoryID != filter.CategoryID) continue;
        TDueItem item;
        item.CategoryID = category->CategoryID;
        item.Name = category->Name;
        item.Visible = category->Visibled;
        item.PerPeriod = category->Optional;
        // A per-day item keeps Period 0, the same period its marks are keyed under.
        if (!item.PerPeriod) {
            items.push_back(item);
            continue;
        }
        // One item is copied per period, only Period changing between copies.
        for (int period = onePeriod ? filter.Period : 1; period <= (onePeriod ? filter.Period : maxPeriod);
             ++period) {
            item.Period = period;
            items.push_back(item);
        }
    }
    return items;
}

struct TStoredMark {
    long long MarkID = 0;
    double CreateDate = 0;
    double Score = 0;
    int MarkerID = 0;
    double MarkDateTime = 0;
    std::string MarkerName;
};

// (category, period, class) -> the mark entered last.
using TMarkKey = std::tuple<int, int, int>;

// The day's marks, in one query through a CreateDate index (with the category's when only one is
// asked for), the markers' names joined by key. Only the latest mark of each key is kept.
std::map<TMarkKey, TStoredMark> ReadDayMarks(TSQLite3DB& connection, const TDate& day, int categoryId) {
    std::string sql =
        "select Mark.MarkID,Mark.CategoryID,Mark.Period,Mark.ClassID,Mark.Score,Mark.MarkerID,Mark.CreateDate,"
        "Mark.MarkDateTime,User.Name,User.Username from Mark left join User on User.UserID=Mark.MarkerID where ";
    // Narrowing by category here lets the query use the category's index when the reader asked for
    // one.
    if (categoryId != 0) sql += "Mark.CategoryID=" + std::to_string(categoryId) + " and ";
    // The day test on the day numbers here rather than by date() in the query (see MarkDayNumber); User
    // has a CreateDate of its own.
    sql += ReplaceAll(MarkDaysRange(day, day), "CreateDate", "Mark.CreateDate") + ";";
    const long long dayNumber = DayNumber(LocalDayOf(day));
    auto rows = connection.Query(sql);
    std::map<TMarkKey, TStoredMark> latest;
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
        const double createDate = rows->ReadFloat(6);
        // Each row is held again to the exact day number, so a row the SQL range lets through from
        // another day is dropped.
        if (MarkDayNumber(createDate) != dayNumber) continue;
        TStoredMark mark{rows->ReadInteger(0), createDate, rows->ReadFloat(4), static_cast<int>(rows->ReadInteger(5)),
                         rows->ReadFloat(7), {}};
        const TMarkKey key{static_cast<int>(rows->ReadInteger(1)), static_cast<int>(rows->ReadInteger(2)),
                           static_cast<int>(rows->ReadInteger(3))};
        const auto found = latest.find(key);
        // Ties on CreateDate go to the higher MarkID: marks 12 and 15 entered in the same instant
        // leave 15 whichever row arrives first.
        if (found != latest.end() &&
            std::tie(found->second.CreateDate, found->second.MarkID) > std::tie(mark.CreateDate, mark.MarkID))
            continue;
        // Both columns are null when the left join found no user, leaving MarkerName empty; the
        // name is only read for a mark that is kept.
        if (!rows->IsNull(8) || !rows->IsNull(9)) {
            mark.MarkerName = rows->ReadTextOrEmpty(8);
            if (mark.MarkerName.empty()) mark.MarkerName = rows->ReadTextOrEmpty(9);
        }
        // Overwrites any earlier, older mark of the same key.
        latest[key] = std::move(mark);
    }
    return latest;
}

}  // namespace

TUnscoredDay ReadUnscoredClasses(TSchoolContext& school, const TUserRights& rights, const TUnscoredFilter& filter) {
    const auto categories = school.Categories;
    const auto grades = school.Grades;
    const auto classes = school.Classes;

    TUnscoredDay result;
    result.Day = filter.Day;
    result.MaxPeriodPerDay = school.Layout.MaxPeriodPerDay;

    // Returning here, before the transaction, leaves SchoolDay false and Items, Marks and the
    // choices empty.
    if (!rights.SignedIn()) return result;  // a guest scores nothing, so nothing is theirs to see
    const std::vector<const TCategory*> scored = ScoredCategories(*categories, rights);
    for (const TCategory* category : scored)
        result.Categories.push_back({category->CategoryID, category->Name, category->Visibled});
    const std::vector<TScopeGrade> scope = ClassesInScope(school, *grades, *classes, rights);
    for (const TScopeGrade& grade : scope)
        if (!grade.Classes.empty()) result.Grades.push_back({grade.Grade->GradeID, grade.Grade->Name});

    TReadTransaction transaction(school.Db);
    TSQLite3DB& connection = transaction.Connection();
    // The weekday counts from Monday as 1, so with 5 days per week a Saturday (6) is not a school
    // day.
    result.SchoolDay = FindSchoolTerm(connection, filter.Day).TermNumber != 0 &&
                       filter.Day.IsoWeekday() <= school.DaysPerWeek();
    if (!result.SchoolDay) {
        transaction.Commit();
        return result;
    }
    result.Items = DueItems(scored, filter, result.MaxPeriodPerDay);
    std::map<TMarkKey, TStoredMark> marks;
    // With no items, such as a filtered category the reader cannot score, the marks are not
    // queried.
    if (!result.Items.empty()) marks = ReadDayMarks(connection, filter.Day, filter.CategoryID);
    // Committed before the join, which needs nothing from storage.
    transaction.Commit();

    for (TDueItem& item : result.Items) {
        for (const TScopeGrade& grade : scope) {
            // The grade filter narrows only items and marks; result.Grades still lists every grade
            // in scope.
            if (filter.GradeID != 0 && grade.Grade->GradeID != filter.GradeID) continue;
            TUnscoredGrade unscored{grade.Grade->GradeID, grade.Grade->Name, {}};
            for (const TScopeClass& entry : grade.Classes) {
                const int classId = entry.Class->ClassID;
                // Per-day items look up period 0, matching marks stored with period 0.
                const auto found = marks.find({item.CategoryID, item.Period, classId});
                if (found == marks.end()) {
                    unscored.Classes.push_back({classId, entry.Name});
                    continue;
                }
                const TStoredMark& mark = found->second;
                result.Marks.push_back({item.CategoryID, item.Period, classId, grade.Grade->GradeID, entry.Name,
                                        FloatToText(mark.Score), mark.MarkerID, mark.MarkerName,
                                        MarkMomentText(mark.MarkDateTime)});
            }
            // A grade whose classes all have marks is left out of the item, so every listed grade
            // holds at least one class.
            if (unscored.Classes.empty()) continue;
            item.Count += static_cast<int>(unscored.Classes.size());
            item.Grades.push_back(std::move(unscored));
        }
        result.Total += item.Count;
    }
    return result;
}

}  // namespace orvanta
