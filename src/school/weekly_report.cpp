/*
 * Builds the weekly report in two stages. PlanWeeklyReport fixes the weeks, categories and classes
 * from the lists in memory and sizes Averages to their product; LoadWeeklyAverages then runs the
 * one grouped query from WeeklyAveragesSql and folds its per-day sums into those cells.
 * LoadReportSelectors is separate: it reads the school years for the term choices and marks which
 * grade, term and categories the request picked. Both the planner and the selectors drop hidden
 * categories and add the home category to the requested ones.
 */
#include "school/weekly_report.h"

#include <algorithm>
#include <map>
#include <memory>

#include "school/mark_days.h"
#include "storage/read_transaction.h"

namespace orvanta {

namespace {

bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The ids the report covers: the asked-for ones and the home page's category.
std::vector<int> RequestedCategories(const TReportRequest& request) {
    // Keeps the request's order and adds the home category at most once, at the end.
    std::vector<int> ids = request.CategoryIDs;
    if (request.HomeCategoryID > 0 && !Contains(ids, request.HomeCategoryID))
        ids.push_back(request.HomeCategoryID);
    return ids;
}

std::string JoinIds(const std::vector<int>& ids) {
    std::string text;
    // {3, 7} gives "3,7"; no ids give an empty string.
    for (int id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// Sums of one cell's scores while the day groups are added up.
struct TScoreSum {
    double Sum = 0;
    long long Count = 0;
};

}  // namespace

const TReportTermChoice* TReportSelectors::ChosenTerm() const {
    for (const TReportTermChoice& term : Terms)
        if (term.Chosen) return &term;
    return nullptr;
}

TReportSelectors LoadReportSelectors(const TSchoolContext& context, const TReportRequest& request) {
    TReportSelectors selectors;
    for (const TGrade& grade : *context.Grades)
        selectors.Grades.push_back({grade.GradeID, grade.Name, grade.GradeID == request.GradeID});

    const TDate thisMonday = request.Today.Monday();
    selectors.ThisWeek = {thisMonday, thisMonday.AddDays(context.DaysPerWeek() - 1)};
    // Chosen only when the picked span equals this week's exactly, at both ends.
    selectors.ThisWeekChosen = request.ChosenTerm == selectors.ThisWeek;

    {
        TReadTransaction transaction(context.Db);
        auto rows = transaction.Connection().Query(
            "select AnnualID,Name,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate from Annual order "
            "by Name "
            "COLLATE chinese_asc,AnnualID desc;");
        transaction.Commit();
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
            for (int term = 1; term <= 2; ++term) {
                // A term without both dates (NULL reads 0), or with them in the wrong order, is not offered.
                const double start = rows->ReadFloat(2 * term), end = rows->ReadFloat(2 * term + 1);
                if (!(start > 0 && end > 0)) continue;
                const TDaySpan days{TDate::FromJulian(start), TDate::FromJulian(end)};
                if (days.First > days.Last) continue;
                selectors.Terms.push_back({rows->ReadTextOrEmpty(1), term, days, request.ChosenTerm == days});
            }
        }
    }

    const std::vector<int> requested = RequestedCategories(request);
    for (const TCategory& category : *context.Categories)
        if (category.Visibled)
            selectors.Categories.push_back(
                {category.CategoryID, category.Name, Contains(requested, category.CategoryID)});
    return selectors;
}

// Adds every category's average; a category without marks that week adds 0.
double TWeeklyReport::Total(std::size_t week, std::size_t item) const {
    double sum = 0;
    for (std::size_t category = 0; category < Categories.size(); ++category)
        sum += Average(week, category, item);
    return sum;
}

TWeeklyReport PlanWeeklyReport(const TSchoolContext& context, const TReportRequest& request) {
    TWeeklyReport report;
    // Hidden categories are never reported, even when asked for.
    const std::vector<int> requested = RequestedCategories(request);
    // Walks the school's list rather than the request, so the report keeps the school's order of
    // categories.
    for (const TCategory& category : *context.Categories)
        if (category.Visibled && Contains(requested, category.CategoryID))
            report.Categories.push_back({category.CategoryID, category.Name, category.Optional});
    for (const TClass& item : *context.Classes)
        if (item.GradeID == request.GradeID) report.Classes.push_back({item.ClassID, item.Name});

    const int days = context.DaysPerWeek();
    const TDate lastMonday = request.Range.Last.Monday();
    // A range from a Wednesday to the Tuesday six days later spans two Mondays and so two weeks;
    // the loop stops after kMaxReportWeeks weeks.
    for (TDate monday = request.Range.First.Monday();
         monday <= lastMonday && static_cast<int>(report.Weeks.size()) < kMaxReportWeeks;
         monday = monday.AddDays(7)) {
        TReportWeek week;
        week.Monday = monday;
        week.LastSchoolDay = monday.AddDays(days - 1);
        week.Number = request.NumberedWeeks ? static_cast<int>(report.Weeks.size()) + 1 : 0;
        // Current only when today falls from Monday to the last school day; a weekend today marks
        // no week.
        week.Current = monday <= request.Today && request.Today <= week.LastSchoolDay;
        report.Weeks.push_back(week);
    }
    // For example 3 weeks, 2 categories and 4 classes give 24 cells, laid out as Average() indexes
    // them.
    report.Averages.assign(report.Weeks.size() * report.Categories.size() * report.Classes.size(), 0.0);
    return report;
}

// Period>0 in the select and the grouping keeps per-period and per-day sums apart, so the loader
// can keep only the kind each category wants. Both id lists go into IN clauses and front() and
// back() need a week, hence the precondition of a non-Empty report with weeks.
std::string WeeklyAveragesSql(const TWeeklyReport& report) {
    std::vector<int> categoryIds, classIds;
    for (const TReportCategory& category : report.Categories) categoryIds.push_back(category.CategoryID);
    for (const TReportClass& item : report.Classes) classIds.push_back(item.ClassID);
    // total() rather than sum(): like avg() it adds in floating point and cannot overflow. A period
    // that is neither 0 nor above belongs to no kind of category.
    return "select CategoryID,ClassID,Period>0,date(CreateDate),total(Score),count(Score) from Mark where "
           "CategoryID in (" +
           JoinIds(categoryIds) + ") and ClassID in (" + JoinIds(classIds) +
           ") and (Period>0 or Period=0) and " +
           MarkDaysCondition(report.Weeks.front().Monday, report.Weeks.back().LastSchoolDay) +
           " group by 1,2,3,4;";
}

void LoadWeeklyAverages(const TSchoolContext& context, TWeeklyReport& report) {
    // Returns before opening a transaction, leaving the report untouched.
    if (report.Empty() || report.Weeks.empty()) return;
    TReadTransaction transaction(context.Db);
    LoadWeeklyAverages(transaction.Connection(), report);
    transaction.Commit();
}

void LoadWeeklyAverages(TSQLite3DB& connection, TWeeklyReport& report) {
    if (report.Empty() || report.Weeks.empty()) return;
    const std::unique_ptr<TSQLiteTable> rows = connection.Query(WeeklyAveragesSql(report));

    // A mark counts in a week when date(CreateDate) lies between date(Monday,"localtime") and
    // date(LastSchoolDay,"localtime"), compared as text: the local day of a date is the day before
    // it west of Greenwich, so each week's bounds are taken as the engine computes them.
    struct TBounds {
        std::string First, Last;
    };
    std::vector<TBounds> bounds;
    for (const TReportWeek& week : report.Weeks)
        bounds.push_back({LocalDayOf(week.Monday).Iso(), LocalDayOf(week.LastSchoolDay).Iso()});
    // Caches, per day text, the indices of every week whose bounds contain it; a day outside all
    // weeks caches an empty list, and its rows add nothing.
    std::map<std::string, std::vector<std::size_t>> weeksOfDay;
    auto weeksOf = [&](const std::string& day) -> const std::vector<std::size_t>& {
        auto found = weeksOfDay.find(day);
        if (found != weeksOfDay.end()) return found->second;
        std::vector<std::size_t>& weeks = weeksOfDay[day];
        for (std::size_t w = 0; w < bounds.size(); ++w)
            if (bounds[w].First <= day && day <= bounds[w].Last) weeks.push_back(w);
        return weeks;
    };
    // Linear search through a pointer to member; -1 means the row's category or class is not in
    // the report.
    auto indexOf = [](const auto& items, int id, auto member) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].*member == id) return static_cast<std::ptrdiff_t>(i);
        return -1;
    };

    const std::size_t categoryCount = report.Categories.size(), classCount = report.Classes.size();
    std::vector<TScoreSum> sums(report.Averages.size());
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
        const std::ptrdiff_t category =
            indexOf(report.Categories, static_cast<int>(rows->ReadInteger(0)), &TReportCategory::CategoryID);
        const std::ptrdiff_t item =
            indexOf(report.Classes, static_cast<int>(rows->ReadInteger(1)), &TReportClass::ClassID);
        if (category < 0 || item < 0) continue;
        // A per-period category takes only the Period>0 group, a per-day one only the Period=0
        // group.
        if ((rows->ReadInteger(2) != 0) != report.Categories[category].PerPeriod) continue;
        for (std::size_t w : weeksOf(rows->ReadTextOrEmpty(3))) {
            // Same layout as Average(): with 2 categories and 4 classes, week 1, category 0, class
            // 2 is (1*2+0)*4+2 = 10.
            TScoreSum& cell = sums[(w * categoryCount + category) * classCount + item];
            // Sums and counts add up across days, so a week weighs each mark alike: Monday 180
            // from 2 marks and Tuesday 60 from 1 give 240/3 = 80, not the 75 of the two day
            // averages.
            cell.Sum += rows->ReadFloat(4);
            cell.Count += rows->ReadInteger(5);
        }
    }

    std::vector<double> averages(sums.size(), 0.0);
    std::vector<long long> counts(sums.size(), 0);
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // A cell with no marks stays 0.
        if (sums[i].Count > 0) averages[i] = sums[i].Sum / static_cast<double>(sums[i].Count);
        counts[i] = sums[i].Count;
    }
    // Both results are built aside and moved in only after the whole read, so a throwing query or
    // row read leaves the report as it was.
    report.Averages = std::move(averages);
    report.Counts = std::move(counts);
}

}  // namespace orvanta
