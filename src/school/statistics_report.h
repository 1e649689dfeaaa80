// The scoring statistics report (评分统计报表): for a range of school weeks, one grade or every grade
// the reader may see, and a set of categories, each class's weekly average per category (the very
// figures of the site's report below the weekly table), its average over the whole range, the total
// of those averages and its rank in the grade. The site's statistics page, its downloads and the
// console's report dialog render what this returns.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dates.h"
#include "school/rights.h"
#include "school/school_context.h"
#include "school/weekly_report.h"

namespace orvanta {

// A range of at most this many school weeks is reported; a longer one is refused, not cut short. A
// school year is about 45.
inline constexpr int kMaxStatisticsWeeks = 53;

// What a reader asks for.
// Thread-safety: a plain value.
struct TStatisticsRequest {
    int GradeID = 0;  // 0: every grade the reader may see
    // The report covers the school weeks from the Monday of Days.First to the Monday of Days.Last,
    // each with its first DaysPerWeek() days, as the site's report does.
    TDaySpan Days;
    // Visible categories, any order, repeats ignored; empty: every visible category.
    std::vector<int> CategoryIDs;
    TDate Today;  // the report's date of making
};

// A request the report refuses: bad dates, a range too long, an id that names no grade or no visible
// category (Forbidden false), or a grade the reader may not see, or a reader who may see none
// (Forbidden true). what() is the reason as a sentence for the reader.
// Thread-safety: an exception value.
class EStatisticsRefused : public std::runtime_error {
public:
    EStatisticsRefused(const std::string& reason, bool forbidden)
        : std::runtime_error(reason), Forbidden_(forbidden) {}
    [[nodiscard]] bool Forbidden() const { return Forbidden_; }

private:
    bool Forbidden_;
};

// Thread-safety of the report's structs: plain values.
struct TStatisticsClass {
    int ClassID = 0;
    std::string Name;  // the display name the school chose (ClassNameStyle), on one line
    // WeekAverages[week * categories + category]: the site report's average of that week; 0 without marks.
    std::vector<double> WeekAverages;
    // Per category: the average of all the class's marks of the report's weeks (each week's average
    // weighed by its number of marks), 0 without marks; MarkCounts says how many marks that is.
    std::vector<double> RangeAverages;
    std::vector<long long> MarkCounts;
    double Total = 0;  // the sum of RangeAverages
    // 1 for the highest Total of the grade; totals equal to the hundredth share a rank and the next
    // rank skips as many (1, 1, 3).
    int Rank = 0;
};

struct TStatisticsGrade {
    int GradeID = 0;
    std::string Name;
    std::vector<TStatisticsClass> Classes;  // the grade's active classes in the school's order
};

struct TStatisticsReport {
    std::string UnitName;    // the school (UnitName of the layout settings)
    std::string TermTitle;   // "2023-2024学年 第2学期"; empty when the range lies in no term
    std::string GradeTitle;  // the grade's name, or 全部年级
    std::string RangeText;   // "2024-03-04 至 2024-03-29（共4周）": the school days the weeks cover
    TDaySpan Days;           // the first Monday and the last week's last school day
    std::vector<TReportWeek> Weeks;           // numbered from 1
    std::vector<TReportCategory> Categories;  // the school's order
    std::vector<TStatisticsGrade> Grades;     // the school's order
    TDate MadeOn;  // the day it was built; the no-date value for a report never built

    [[nodiscard]] bool Built() const { return MadeOn != TDate(); }
    [[nodiscard]] std::size_t ClassCount() const;
    double WeekAverage(const TStatisticsClass& item, std::size_t week, std::size_t category) const {
        return item.WeekAverages[week * Categories.size() + category];
    }
    // The sum of a class's averages over the categories in one week (the site report's 汇总 row).
    double WeekTotal(const TStatisticsClass& item, std::size_t week) const;
};

inline constexpr const char* kStatisticsTitle = "评分统计报表";
inline constexpr const char* kAllGradesTitle = "全部年级";

// The grades the reader may see, in the school's order: for an administrator every grade that has
// active classes, for a limited user those of the classes of their class list, for a guest none.
std::vector<const TGrade*> StatisticsGradesOf(const TSchoolContext& context, const TUserRights& rights);

// Checks the request against the lists in memory and the reader's rights, then reads every figure in
// one read transaction. Throws EStatisticsRefused for a refused request, ESQLite3 for a database error.
TStatisticsReport BuildStatisticsReport(const TSchoolContext& context, const TUserRights& rights,
                                        const TStatisticsRequest& request);

// ---- The ranges a reader picks from -------------------------------------------------------------------

// The school week of a date: its Monday and the DaysPerWeek()-th day.
TDaySpan SchoolWeekOf(const TDate& date, int daysPerWeek);
// A month as school weeks: those whose Monday lies in the month (so that every week belongs to one
// month), from the first such Monday to the last one's last school day.
TDaySpan SchoolMonthOf(int year, unsigned month, int daysPerWeek);
// The term of the school calendar that holds the date, with its title; nothing when none does.
// Errors propagate (ESQLite3).
struct TTermRange {
    std::string Title;  // "2023-2024学年 第1学期"
    TDaySpan Days;
};
std::optional<TTermRange> TermRangeOf(const TSchoolContext& context, const TDate& date);

// The ranges a reader is offered, in this order: 本周, 上周, the school months from this one back over
// the last year ("2024年3月"), and every term of the school calendar ("2023-2024学年 第2学期"). The
// site's page and the console's report dialog offer the same list. Errors propagate (ESQLite3).
struct TStatisticsRange {
    std::string Label;
    TDaySpan Days;
};
inline constexpr int kStatisticsMonthChoices = 12;
std::vector<TStatisticsRange> StatisticsRangeChoices(const TSchoolContext& context, const TDate& today);

// The number text of the report's documents and page: two decimals, rounded as the site rounds.
std::string ReportNumberText(double value);

}  // namespace orvanta
