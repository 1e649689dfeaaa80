// The report below the weekly table: for one grade, the average score of each active class in each
// chosen category, week by week over a range of days, and the sum of those averages per class and
// week. The selectors around it (grades, school terms, category boxes) come from here too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "school/school_context.h"

namespace orvanta {

// Days from First to Last, both included.
struct TDaySpan {
    TDate First, Last;
    bool operator==(const TDaySpan&) const = default;
};

// What a reader asks the report for.
struct TReportRequest {
    int GradeID = 0;
    // Categories asked for, in the order they were asked for; ids that name no visible category are
    // ignored.
    std::vector<int> CategoryIDs;
    // The category the weekly table above shows; above 0 it is reported as well.
    int HomeCategoryID = 0;
    // The weeks reported run from the Monday of Range.First to the Monday of Range.Last.
    TDaySpan Range;
    // Weeks of a range the reader chose carry their number (第1周, 第2周, ...).
    bool NumberedWeeks = false;
    // The term (or this week) the reader picked from the term choices, if any.
    std::optional<TDaySpan> ChosenTerm;
    TDate Today;
};

struct TReportGradeChoice {
    int GradeID = 0;
    std::string Name;
    bool Chosen = false;
};

// One term of a school year that has both dates, its first day not after its last.
struct TReportTermChoice {
    std::string AnnualName;
    int Term = 1;  // 1 or 2
    TDaySpan Days;
    bool Chosen = false;
};

struct TReportCategoryChoice {
    int CategoryID = 0;
    std::string Name;
    bool Chosen = false;
};

struct TReportSelectors {
    // Every grade of the school, the requested one chosen.
    std::vector<TReportGradeChoice> Grades;
    // The choice that stands for no term: this week's school days.
    TDaySpan ThisWeek;
    bool ThisWeekChosen = false;
    // Both terms of every school year, years by name (then the newer first), term 1 before term 2.
    // Several choices may cover the same days; all of them are then chosen.
    std::vector<TReportTermChoice> Terms;
    // The visible categories in the school's order, those reported chosen.
    std::vector<TReportCategoryChoice> Categories;

    // The first chosen term, which names the report; nullptr when none is.
    const TReportTermChoice* ChosenTerm() const;
};

// Reads the school years under a read transaction; the rest comes from the lists in memory.
// Database errors propagate (ESQLite3).
TReportSelectors LoadReportSelectors(const TSchoolContext& context, const TReportRequest& request);

struct TReportWeek {
    TDate Monday;
    TDate LastSchoolDay;   // Monday + DaysPerWeek() - 1: the days whose marks are averaged
    int Number = 0;        // 1 for the first week of the range, 0 when weeks are not numbered
    bool Current = false;  // today is one of its school days
};

struct TReportCategory {
    int CategoryID = 0;
    std::string Name;
    // A per-period category is scored in periods 1, 2, ...; a per-day one once a day (period 0). Only
    // the marks of its own kind count.
    bool PerPeriod = false;
};

struct TReportClass {
    int ClassID = 0;
    std::string Name;
};

struct TWeeklyReport {
    std::vector<TReportWeek> Weeks;
    std::vector<TReportCategory> Categories;  // the visible ones asked for, in the school's order
    std::vector<TReportClass> Classes;        // the grade's active classes, in the school's order
    // Average score per week x category x class (class varying fastest); 0 where a class has no mark
    // of the category in that week, and everywhere until LoadWeeklyAverages has filled it.
    std::vector<double> Averages;
    // How many marks each of Averages is made of, in the same order (empty until loaded): a reader
    // that joins weeks weighs each week's average by it.
    std::vector<long long> Counts;

    // Nothing to tabulate: no class or no category.
    bool Empty() const { return Classes.empty() || Categories.empty(); }
    // A single category needs no sum row.
    bool HasTotals() const { return Categories.size() > 1; }
    double Average(std::size_t week, std::size_t category, std::size_t item) const {
        return Averages[(week * Categories.size() + category) * Classes.size() + item];
    }
    // The sum of a class's averages over the categories in one week.
    double Total(std::size_t week, std::size_t item) const;
};

// A report longer than this is cut short: a posted range may span years.
constexpr int kMaxReportWeeks = 60;

// The weeks, categories and classes of the report from the lists in memory, every average 0. Reads
// nothing from the database.
TWeeklyReport PlanWeeklyReport(const TSchoolContext& context, const TReportRequest& request);

// Fills report.Averages and report.Counts from the marks of its weeks in one read. On an error
// nothing is changed and the error propagates (ESQLite3).
void LoadWeeklyAverages(const TSchoolContext& context, TWeeklyReport& report);
// The same read on a connection inside the caller's transaction (TReadTransaction::Connection), for a
// reader that needs it to agree with its other reads. The report's classes may be those of several
// grades.
void LoadWeeklyAverages(TSQLite3DB& connection, TWeeklyReport& report);

// The one query LoadWeeklyAverages runs: per category, class, kind of period and day, the sum and
// the number of the scores of the report's weeks. Only for a report with weeks that is not Empty().
std::string WeeklyAveragesSql(const TWeeklyReport& report);

}  // namespace orvanta
