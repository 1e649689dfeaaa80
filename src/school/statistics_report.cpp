/*
 * Builds the scoring statistics report: the request is checked against the in-memory lists and the
 * reader's rights, then the weekly report's plan supplies weeks and categories, with its classes
 * replaced by those of every chosen grade so one load reads all averages and mark counts. Each
 * class's weekly averages are folded into range averages weighted by mark counts, summed and
 * ranked within its grade. The ranges a reader picks from and the printed number text are built
 * here too.
 */
#include "school/statistics_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text_helpers.h"
#include "storage/read_transaction.h"

namespace orvanta {

namespace {

bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The total as the reader sees it, in hundredths: what decides a tie.
long long Hundredths(double value) {
    // The total is printed, parsed back and scaled, so two totals tie exactly when they print
    // alike: 85.004 and 84.996 both print 85.00 and give 8500.
    return std::llround(std::strtod(ReportNumberText(value).c_str(), nullptr) * 100);
}

std::string TermTitle(const TSchoolTerm& term) {
    return term.Name + " 第" + std::to_string(term.TermNumber) + "学期";
}

std::vector<const TGrade*> ChosenGrades(const TSchoolContext& context, const TUserRights& rights,
                                        int gradeId) {
    // A guest is refused as forbidden before anything else is looked at.
    if (!rights.SignedIn()) throw EStatisticsRefused("请先登录。", true);
    std::vector<const TGrade*> allowed = StatisticsGradesOf(context, rights);
    // Grade 0 asks for every grade the reader may see; a reader with none is refused, so the
    // result is never empty.
    if (gradeId == 0) {
        if (allowed.empty()) throw EStatisticsRefused("没有可以查看的年级。", true);
        return allowed;
    }
    const TGrade* grade = context.Grades->FindByID(gradeId);
    if (!grade) throw EStatisticsRefused("所选年级不存在。", false);
    // An administrator may see a grade without classes (an empty table); a limited user only the
    // grades of their own classes.
    if (rights.Restricted() && std::find(allowed.begin(), allowed.end(), grade) == allowed.end())
        throw EStatisticsRefused("无权查看该年级的评分统计。", true);
    return {grade};
}

std::vector<int> ChosenCategories(const TSchoolContext& context, const std::vector<int>& asked) {
    std::vector<int> ids;
    // The result follows the school's category order, not the asked one, and an id asked twice is
    // added once.
    for (const TCategory& category : *context.Categories)
        if (category.Visibled && (asked.empty() || Contains(asked, category.CategoryID)))
            ids.push_back(category.CategoryID);
    // Any asked id that is hidden or unknown refuses the whole request instead of being dropped.
    for (int id : asked)
        if (!Contains(ids, id)) throw EStatisticsRefused("所选评分项目不存在或未公开。", false);
    return ids;
}

void CheckDays(const TDaySpan& days) {
    // The no-date value at either end means no date was chosen.
    if (days.First == TDate() || days.Last == TDate()) throw EStatisticsRefused("请选择统计的日期。", false);
    if (days.First > days.Last) throw EStatisticsRefused("开始日期晚于结束日期。", false);
    // Weeks count Monday to Monday, so part weeks count whole: a Tuesday to the next week's Monday
    // is 2 weeks.
    const long weeks = (days.Last.Monday().Serial() - days.First.Monday().Serial()) / 7 + 1;
    if (weeks > kMaxStatisticsWeeks)
        throw EStatisticsRefused("统计区间不能超过" + std::to_string(kMaxStatisticsWeeks) + "周。", false);
}

std::string OneLine(std::string text) {
    ReplaceAllInPlace(text, "\r\n", " ");
    return text;
}

// Ranks of one grade: 1 for the highest total, equal totals share, the next rank skips as many.
void RankClasses(std::vector<TStatisticsClass>& classes) {
    // Each rank counts the classes strictly above in rounded hundredths: totals 90.00, 90.00 and
    // 85.50 rank 1, 1 and 3.
    for (TStatisticsClass& item : classes) {
        const long long mine = Hundredths(item.Total);
        item.Rank = 1 + static_cast<int>(std::count_if(
                            classes.begin(), classes.end(),
                            [&](const TStatisticsClass& other) { return Hundredths(other.Total) > mine; }));
    }
}

}  // namespace

std::size_t TStatisticsReport::ClassCount() const {
    std::size_t count = 0;
    for (const TStatisticsGrade& grade : Grades) count += grade.Classes.size();
    return count;
}

double TStatisticsReport::WeekTotal(const TStatisticsClass& item, std::size_t week) const {
    double sum = 0;
    for (std::size_t category = 0; category < Categories.size(); ++category)
        sum += WeekAverage(item, week, category);
    return sum;
}

std::vector<const TGrade*> StatisticsGradesOf(const TSchoolContext& context, const TUserRights& rights) {
    std::vector<const TGrade*> grades;
    if (!rights.SignedIn()) return grades;
    // A grade counts when any active class of it is one the reader may score; the result keeps the
    // grade list's order.
    for (const TGrade& grade : *context.Grades) {
        const bool seen =
            std::any_of(context.Classes->begin(), context.Classes->end(), [&](const TClass& item) {
                return item.GradeID == grade.GradeID && rights.MayScoreClass(item.ClassID);
            });
        if (seen) grades.push_back(&grade);
    }
    return grades;
}

TStatisticsReport BuildStatisticsReport(const TSchoolContext& context, const TUserRights& rights,
                                        const TStatisticsRequest& request) {
    const std::vector<const TGrade*> grades = ChosenGrades(context, rights, request.GradeID);
    CheckDays(request.Days);

    // The site report's plan for the weeks and categories, with the classes of every chosen grade,
    // so that one query reads them all.
    TReportRequest plan;
    // The plan takes one grade, but its classes are replaced below, so the first chosen grade
    // serves for all.
    plan.GradeID = grades.front()->GradeID;
    plan.CategoryIDs = ChosenCategories(context, request.CategoryIDs);
    plan.Range = request.Days;
    plan.NumberedWeeks = true;
    plan.Today = request.Today;
    TWeeklyReport weekly = PlanWeeklyReport(context, plan);
    // The classes are rebuilt grade by grade in the chosen order, with gradeOf and classRecords
    // kept in step with them.
    weekly.Classes.clear();
    std::vector<std::size_t> gradeOf;  // per class of weekly.Classes: its index in grades
    std::vector<const TClass*> classRecords;
    for (std::size_t g = 0; g < grades.size(); ++g)
        for (const TClass& item : *context.Classes)
            if (item.GradeID == grades[g]->GradeID) {
                weekly.Classes.push_back({item.ClassID, item.Name});
                gradeOf.push_back(g);
                classRecords.push_back(&item);
            }
    weekly.Averages.assign(weekly.Weeks.size() * weekly.Categories.size() * weekly.Classes.size(), 0.0);

    TSchoolTerm term;
    {
        TReadTransaction transaction(context.Db);
        TSQLite3DB& connection = transaction.Connection();
        term = FindSchoolTerm(connection, request.Days.First);
        // A range starting before a term falls back to the term of its last day; with neither,
        // TermTitle stays empty.
        if (term.TermNumber == 0) term = FindSchoolTerm(connection, request.Days.Last);
        LoadWeeklyAverages(connection, weekly);
        transaction.Commit();
    }

    TStatisticsReport report;
    report.UnitName = context.Layout.UnitName;
    if (term.TermNumber != 0) report.TermTitle = TermTitle(term);
    // Asking for all grades reads 全部年级 even when the reader sees only one grade.
    report.GradeTitle = grades.size() == 1 && request.GradeID != 0 ? grades.front()->Name : kAllGradesTitle;
    report.Weeks = weekly.Weeks;
    report.Categories = weekly.Categories;
    // The covered days come from the weeks, not the asked dates: a range asked from a Wednesday
    // starts on that week's Monday.
    report.Days = {weekly.Weeks.front().Monday, weekly.Weeks.back().LastSchoolDay};
    report.RangeText = report.Days.First.Iso() + " 至 " + report.Days.Last.Iso() + "（共" +
                       std::to_string(weekly.Weeks.size()) + "周）";
    report.MadeOn = request.Today;
    for (const TGrade* grade : grades) report.Grades.push_back({grade->GradeID, grade->Name, {}});

    const std::size_t weekCount = weekly.Weeks.size(), categoryCount = weekly.Categories.size();
    // Without counts only the weekly averages are copied; range averages, mark counts and totals
    // stay 0.
    const bool loaded = !weekly.Counts.empty();
    for (std::size_t k = 0; k < weekly.Classes.size(); ++k) {
        const TClass& record = *classRecords[k];
        TStatisticsClass item;
        item.ClassID = record.ClassID;
        item.Name = OneLine(ClassDisplayName(*context.Grades, context.Layout.ClassNameStyle, record.GradeID,
                                             {}, std::to_string(record.NO), false, record.Name));
        item.WeekAverages.assign(weekCount * categoryCount, 0.0);
        item.RangeAverages.assign(categoryCount, 0.0);
        item.MarkCounts.assign(categoryCount, 0);
        for (std::size_t c = 0; c < categoryCount; ++c) {
            double sum = 0;
            for (std::size_t w = 0; w < weekCount; ++w) {
                const double average = weekly.Average(w, c, k);
                item.WeekAverages[w * categoryCount + c] = average;
                if (!loaded) continue;
                // Counts run by week, then category, then class: with 4 categories and 3 classes,
                // week 1, category 2, class 0 sits at (1*4+2)*3 = 18.
                const long long count = weekly.Counts[(w * categoryCount + c) * weekly.Classes.size() + k];
                // Weighting each week by its marks gives the average of all marks: 80 over 2 marks
                // and 90 over 1 give 250/3 = 83.33.
                sum += average * static_cast<double>(count);
                item.MarkCounts[c] += count;
            }
            if (item.MarkCounts[c] > 0) item.RangeAverages[c] = sum / static_cast<double>(item.MarkCounts[c]);
            // A category without marks adds 0 to the total instead of being left out.
            item.Total += item.RangeAverages[c];
        }
        report.Grades[gradeOf[k]].Classes.push_back(std::move(item));
    }
    for (TStatisticsGrade& grade : report.Grades) RankClasses(grade.Classes);
    return report;
}

TDaySpan SchoolWeekOf(const TDate& date, int daysPerWeek) {
    const TDate monday = date.Monday();
    // With 5 days per week, a Thursday gives its Monday to Friday; a count outside 1 to 7 is
    // clamped.
    return {monday, monday.AddDays(std::clamp(daysPerWeek, 1, 7) - 1)};
}

TDaySpan SchoolMonthOf(int year, unsigned month, int daysPerWeek) {
    const TDate first(year, month, 1);
    const TDate next = month == 12 ? TDate(year + 1, 1, 1) : TDate(year, month + 1, 1);
    TDate firstMonday = first.Monday();
    // A Monday before the 1st belongs to the previous month's week, so the range starts a week on:
    // if the 1st is a Wednesday, on the 6th.
    if (firstMonday < first) firstMonday = firstMonday.AddDays(7);
    // The month's last day gives the last Monday in the month, whose week may run into the next
    // month.
    const TDate lastMonday = next.AddDays(-1).Monday();
    return {firstMonday, lastMonday.AddDays(std::clamp(daysPerWeek, 1, 7) - 1)};
}

std::optional<TTermRange> TermRangeOf(const TSchoolContext& context, const TDate& date) {
    TReadTransaction transaction(context.Db);
    const TSchoolTerm term = FindSchoolTerm(transaction.Connection(), date);
    transaction.Commit();
    if (term.TermNumber == 0) return std::nullopt;
    return TTermRange{TermTitle(term), {term.Start, term.End}};
}

std::vector<TStatisticsRange> StatisticsRangeChoices(const TSchoolContext& context, const TDate& today) {
    const int days = context.DaysPerWeek();
    std::vector<TStatisticsRange> choices = {{"本周", SchoolWeekOf(today, days)},
                                             {"上周", SchoolWeekOf(today.AddDays(-7), days)}};
    int year = today.Year();
    unsigned month = today.Month();
    // Counting back from this month and wrapping past January: from month 2 the labels run 2, 1,
    // then 12 of the year before.
    for (int n = 0; n < kStatisticsMonthChoices; ++n) {
        choices.push_back({std::to_string(year) + "年" + std::to_string(month) + "月", SchoolMonthOf(year, month, days)});
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    TReportRequest termRequest;
    termRequest.Today = today;
    for (const TReportTermChoice& term : LoadReportSelectors(context, termRequest).Terms)
        choices.push_back({term.AnnualName + " 第" + std::to_string(term.Term) + "学期", term.Days});
    return choices;
}

std::string ReportNumberText(double value) {
    std::string text = FormatHundredths(value);
    if (!std::isfinite(value)) return text;
    const std::size_t point = text.find('.');
    // Text without a point gains .00; otherwise it is padded to two decimals, so 85.5 prints
    // 85.50.
    if (point == std::string::npos) return text + ".00";
    text.append(2 - (text.size() - point - 1), '0');
    return text;
}

}  // namespace orvanta
