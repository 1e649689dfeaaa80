// The scoring statistics report against a real school file: its weekly figures against the site
// report's, its range averages against one query per cell, totals and ranks with ties, the grades a
// reader may see, the requests it refuses, the range helpers, and the weekly sheet of the console.
#include "school/statistics_report.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/dates.h"
#include "local_time_zone.h"
#include "school/week_sheet.h"
#include "school/weekly_table.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

constexpr int kGrade7 = 10;     // 初一
constexpr int kGrade8 = 11;     // 初二
constexpr int kGrade9 = 12;     // 初三, no classes
constexpr int kExercise = 1;    // 课间操, per day
constexpr int kEyes = 2;        // 眼保健操, per day
constexpr int kDiscipline = 7;  // 课堂纪律, per period
constexpr int kTeacher = 0, kAdministrator = 2;

// Parses ISO text and dereferences the result unchecked, so only valid dates may be passed.
TDate Day(const std::string& text) { return *TDate::Parse(text); }

class StatisticsReportTest : public ::testing::Test {
protected:
    StatisticsReportTest() {
        // B is added before A, so the report's order by class number is exercised. The inactive
        // fourth class must never appear, and Hidden is the category no request may name.
        ClassB = School.AddClass(kGrade7, 2, "二班");
        ClassA = School.AddClass(kGrade7, 1, "一班");
        ClassC = School.AddClass(kGrade7, 3, "三班");
        School.AddClass(kGrade7, 4, "四班", /*active=*/false);
        Grade8A = School.AddClass(kGrade8, 1, "一班");
        Grade8B = School.AddClass(kGrade8, 2, "二班");
        Hidden = School.AddCategory("晨检", 3, 8, false, false, /*visible=*/false);
        School.ReloadLists();
    }

    TSchoolContext Context() { return School.State().School(); }

    TUserRights Reader(int userType, const std::string& classList = {}) {
        // The Users counter makes each sign-in name unique, so one test can create several
        // readers.
        const int id = School.AddUser("user" + std::to_string(++Users), "读者", userType, "pw", classList);
        TSchoolContext context = Context();
        return ReadRights(context, id);
    }
    TUserRights Administrator() { return Reader(kAdministrator); }

    // Today is fixed at Wednesday 2024-03-20, so current weeks, headings and range choices do not
    // depend on the clock.
    static TStatisticsRequest Request(int grade, std::vector<int> categories, const std::string& first,
                                      const std::string& last) {
        TStatisticsRequest request;
        request.GradeID = grade;
        request.CategoryIDs = std::move(categories);
        request.Days = {Day(first), Day(last)};
        request.Today = Day("2024-03-20");
        return request;
    }

    TStatisticsReport Build(const TStatisticsRequest& request) {
        // Each build adds a fresh administrator, which sees every grade.
        return BuildStatisticsReport(Context(), Administrator(), request);
    }

    test::TSchoolFixture School;
    int ClassA = 0, ClassB = 0, ClassC = 0, Grade8A = 0, Grade8B = 0, Hidden = 0, Users = 0;
};

// ---- Figures ---------------------------------------------------------------------------------------------

class StatisticsFiguresTest : public StatisticsReportTest {
protected:
    // Marks of both kinds of period in three categories over four weeks and the weekends between,
    // for every class of both grades; class C has none of the per-day category in the week of 11 March.
    void SetUp() override {
        // The fixed seed keeps the data the same on every run. All inserts run in one transaction.
        std::mt19937 random(20240311);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        TSQLite3DB& db = School.Main().Connection();
        db.BeginTransaction();
        for (TDate day = Day("2024-03-01"); day <= Day("2024-03-31"); day = day.AddDays(1))
            for (int classId : {ClassA, ClassB, ClassC, Grade8A, Grade8B})
                for (int category : {kExercise, kEyes, kDiscipline}) {
                    if (classId == ClassC && category == kExercise && Day("2024-03-11") <= day &&
                        day <= Day("2024-03-17"))
                        continue;
                    const int grade = classId == Grade8A || classId == Grade8B ? kGrade8 : kGrade7;
                    // Each class and category gets 0 to 3 marks a day. One mark in four has period
                    // 0, and the rest take period 0 to 6, so period 0 turns up there too. Scores
                    // run from 0 to 10 in steps of 0.25.
                    for (int n = pick(0, 3); n > 0; --n)
                        School.AddMark(category, grade, classId, pick(0, 3) == 0 ? 0 : pick(0, 6),
                                       pick(0, 40) / 4.0, day.Iso());
                }
        db.CommitTransaction();
    }

    // The site report of one grade, as the page below the weekly table reads it.
    TWeeklyReport SiteReport(int grade, std::vector<int> categories, const std::string& first,
                             const std::string& last) {
        TReportRequest request;
        request.GradeID = grade;
        request.CategoryIDs = std::move(categories);
        request.Range = {Day(first), Day(last)};
        request.Today = Day("2024-03-20");
        TSchoolContext context = Context();
        // The site report is built in two steps: it is planned, then its averages are loaded into
        // it.
        TWeeklyReport report = PlanWeeklyReport(context, request);
        LoadWeeklyAverages(context, report);
        return report;
    }

    // One cell of the range on its own: the marks of every week's school days.
    std::pair<double, long long> RangeQuery(int categoryId, bool perPeriod, int classId,
                                            const std::vector<TReportWeek>& weeks) {
        // Each week contributes a window from its Monday to its last school day, so weekend marks
        // stay out.
        std::string days;
        for (const TReportWeek& week : weeks)
            days += std::string(days.empty() ? "" : " or ") + "(" + SqlDay(week.Monday) +
                    "<=date(CreateDate) and date(CreateDate)<=" + SqlDay(week.LastSchoolDay) + ")";
        // The category's kind picks the period filter: Period>0 for per-period categories,
        // Period=0 for per-day ones.
        const std::string where = " from Mark where CategoryID=" + std::to_string(categoryId) +
                                  (perPeriod ? " and Period>0" : " and Period=0") +
                                  " and ClassID=" + std::to_string(classId) + " and (" + days + ")";
        TSQLite3DB& db = School.Main().Connection();
        return {db.QueryFloat("select avg(Score)" + where), db.QueryInt64Locked("select count(*)" + where)};
    }
};

TEST_F(StatisticsFiguresTest, WeeklyFiguresAreTheSiteReportsForTheSameWeeksAndCategories) {
    // Two zones, one of them with a daylight change inside March. The categories are asked for out
    // of school order, so both reports have to map them the same way.
    for (const char* zone : {"CST-8", "EST5EDT,M3.2.0,M11.1.0"}) {
        test::TLocalTimeZone local(zone);
        SCOPED_TRACE(zone);
        const std::vector<int> categories = {kDiscipline, kExercise, kEyes};
        // One week at a time, as the home page shows it, and the four weeks at once.
        for (const auto& [first, last] : std::vector<std::pair<std::string, std::string>>{
                 {"2024-03-04", "2024-03-08"}, {"2024-03-11", "2024-03-15"}, {"2024-03-04", "2024-03-29"}}) {
            const TStatisticsReport report = Build(Request(0, categories, first, last));
            ASSERT_EQ(report.Grades.size(), 2u);
            for (const TStatisticsGrade& grade : report.Grades) {
                const TWeeklyReport site = SiteReport(grade.GradeID, categories, first, last);
                ASSERT_EQ(site.Weeks.size(), report.Weeks.size());
                ASSERT_EQ(site.Classes.size(), grade.Classes.size());
                ASSERT_EQ(site.Categories.size(), report.Categories.size());
                for (std::size_t k = 0; k < grade.Classes.size(); ++k) {
                    ASSERT_EQ(grade.Classes[k].ClassID, site.Classes[k].ClassID);
                    for (std::size_t w = 0; w < site.Weeks.size(); ++w) {
                        for (std::size_t c = 0; c < site.Categories.size(); ++c)
                            EXPECT_EQ(report.WeekAverage(grade.Classes[k], w, c), site.Average(w, c, k))
                                << first << " " << grade.Name << " " << site.Classes[k].Name << " week " << w;
                        EXPECT_EQ(report.WeekTotal(grade.Classes[k], w), site.Total(w, k));
                    }
                }
            }
        }
    }
}

TEST_F(StatisticsFiguresTest, RangeAveragesAreTheAverageOfEveryMarkOfTheRange) {
    test::TLocalTimeZone local("CST-8");
    const TStatisticsReport report =
        Build(Request(kGrade7, {kExercise, kDiscipline}, "2024-03-06", "2024-03-27"));
    ASSERT_EQ(report.Weeks.size(), 4u);
    ASSERT_EQ(report.Categories.size(), 2u);
    int marked = 0;
    for (const TStatisticsClass& item : report.Grades.at(0).Classes) {
        double total = 0;
        for (std::size_t c = 0; c < report.Categories.size(); ++c) {
            const TReportCategory& category = report.Categories[c];
            const auto [average, count] =
                RangeQuery(category.CategoryID, category.PerPeriod, item.ClassID, report.Weeks);
            // Each class's range average per category is checked against a query over every mark
            // of those weeks. Its Total is the sum of those averages.
            EXPECT_NEAR(item.RangeAverages[c], average, 1e-9) << item.Name << " " << category.Name;
            EXPECT_EQ(item.MarkCounts[c], count) << item.Name << " " << category.Name;
            marked += count > 0;
            total += item.RangeAverages[c];
        }
        EXPECT_DOUBLE_EQ(item.Total, total);
    }
    // Three classes of 初一 times two categories, each cell holding at least one mark.
    EXPECT_EQ(marked, 6);
    // The week class C has no per-day mark shows 0, and the range average leaves that week out rather
    // than counting it as 0.
    const TStatisticsClass& classC = report.Grades.at(0).Classes.at(2);
    ASSERT_EQ(classC.ClassID, ClassC);
    ASSERT_EQ(report.Categories[0].CategoryID, kExercise);
    EXPECT_EQ(report.WeekAverage(classC, 1, 0), 0);
    EXPECT_GT(classC.RangeAverages[0], 0);
}

// ---- Totals and ranks -------------------------------------------------------------------------------------

TEST_F(StatisticsReportTest, RanksFollowTotalsWithTiesSharingARank) {
    struct TCase {
        const char* Name;
        // Marks of classes A, B, C (per-day category 1 and 2, one day): {exercise, eyes} each, -1 none.
        std::vector<std::pair<double, double>> Scores;
        std::vector<int> Ranks;
    };
    // Totals are the sums of the two per-day averages. "all different" gives 18, 17 and 19, so
    // ranks 2, 3, 1. "two share the first" gives 17.5, 17.5 and 16; the tie takes rank 1 and the
    // next class gets 3, not 2. A class with no marks totals 0.
    const TCase cases[] = {
        {"all different", {{9, 9}, {8, 9}, {9, 10}}, {2, 3, 1}},
        {"two share the first", {{8.5, 9}, {9, 8.5}, {8, 8}}, {1, 1, 3}},
        {"two share the last", {{10, 10}, {8, 8}, {7, 9}}, {1, 2, 2}},
        {"all equal", {{5, 5}, {5, 5}, {5, 5}}, {1, 1, 1}},
        {"no marks at all", {{-1, -1}, {-1, -1}, {-1, -1}}, {1, 1, 1}},
        {"a class without marks is last", {{3, -1}, {-1, -1}, {2, 2}}, {2, 3, 1}},
    };
    const int classes[] = {ClassA, ClassB, ClassC};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        School.Execute("delete from Mark");
        for (std::size_t k = 0; k < 3; ++k) {
            if (c.Scores[k].first >= 0)
                School.AddMark(kExercise, kGrade7, classes[k], 0, c.Scores[k].first, "2024-03-05");
            if (c.Scores[k].second >= 0)
                School.AddMark(kEyes, kGrade7, classes[k], 0, c.Scores[k].second, "2024-03-05");
        }
        const TStatisticsReport report =
            Build(Request(kGrade7, {kExercise, kEyes}, "2024-03-04", "2024-03-08"));
        const auto& items = report.Grades.at(0).Classes;
        ASSERT_EQ(items.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(items[k].Rank, c.Ranks[k]) << items[k].Name;
    }
}

TEST_F(StatisticsReportTest, TotalsEqualToTheHundredthShareARank) {
    // Averages 9.004 (three marks) and 9.001 both read 9.00: a reader could not tell them apart.
    for (double score : {9.0, 9.0, 9.012}) School.AddMark(kExercise, kGrade7, ClassA, 0, score, "2024-03-05");
    for (double score : {9.0, 9.003}) School.AddMark(kExercise, kGrade7, ClassB, 0, score, "2024-03-05");
    School.AddMark(kExercise, kGrade7, ClassC, 0, 9.006, "2024-03-05");
    const TStatisticsReport report = Build(Request(kGrade7, {kExercise}, "2024-03-04", "2024-03-08"));
    const auto& items = report.Grades.at(0).Classes;
    EXPECT_EQ(ReportNumberText(items[0].Total), "9.00");
    EXPECT_EQ(ReportNumberText(items[1].Total), "9.00");
    EXPECT_EQ(ReportNumberText(items[2].Total), "9.01");
    EXPECT_EQ(items[0].Rank, 2);
    EXPECT_EQ(items[1].Rank, 2);
    EXPECT_EQ(items[2].Rank, 1);
}

TEST_F(StatisticsReportTest, AnEmptyRangeHasItsWeeksWithZerosAndEveryClassFirst) {
    // The Friday mark lies just before the first of the two reported weeks, so every cell is 0 and
    // every class shares rank 1. The report still counts as built.
    School.AddMark(kExercise, kGrade7, ClassA, 0, 9, "2024-03-01");  // the Friday before
    const TStatisticsReport report = Build(Request(kGrade7, {kExercise, kEyes}, "2024-03-04", "2024-03-15"));
    EXPECT_TRUE(report.Built());
    ASSERT_EQ(report.Weeks.size(), 2u);
    for (const TStatisticsClass& item : report.Grades.at(0).Classes) {
        for (double average : item.WeekAverages) EXPECT_EQ(average, 0);
        EXPECT_EQ(item.RangeAverages, (std::vector<double>{0, 0}));
        EXPECT_EQ(item.MarkCounts, (std::vector<long long>{0, 0}));
        EXPECT_EQ(item.Total, 0);
        EXPECT_EQ(item.Rank, 1);
    }
}

// ---- The report's heading and shape ---------------------------------------------------------------------

TEST_F(StatisticsReportTest, HeadingWeeksCategoriesAndClassNames) {
    // The year's second term runs from 2024-02-26 to 2024-07-10.
    School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-26", "2024-07-10");
    School.State().Layout.UnitName = "实验中学";
    // A range from Friday 1 March to Wednesday 20 March widens to Monday 26 February through
    // Friday 22 March, which makes four weeks. The fourth holds Today, so it is the current week.
    const TStatisticsReport report =
        Build(Request(kGrade7, {kEyes, kDiscipline, kExercise}, "2024-03-01", "2024-03-20"));
    EXPECT_EQ(report.UnitName, "实验中学");
    EXPECT_EQ(report.TermTitle, "2023-2024学年 第2学期");
    EXPECT_EQ(report.GradeTitle, "初一");
    EXPECT_EQ(report.RangeText, "2024-02-26 至 2024-03-22（共4周）");
    EXPECT_EQ(report.Days, (TDaySpan{Day("2024-02-26"), Day("2024-03-22")}));
    EXPECT_EQ(report.MadeOn, Day("2024-03-20"));
    ASSERT_EQ(report.Weeks.size(), 4u);
    EXPECT_EQ(report.Weeks[3].Number, 4);
    EXPECT_TRUE(report.Weeks[3].Current);
    std::vector<int> categories;
    for (const TReportCategory& category : report.Categories) categories.push_back(category.CategoryID);
    EXPECT_EQ(categories, (std::vector<int>{kExercise, kEyes, kDiscipline}));  // the school's order
    std::vector<std::string> names;
    for (const TStatisticsClass& item : report.Grades.at(0).Classes) names.push_back(item.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"初一(1)班", "初一(2)班", "初一(3)班"}));

    // The full style adds the class's own name after the number-based caption. A day in August
    // lies after the term, so it has no term title.
    School.State().Layout.ClassNameStyle = kClassNameFull;
    const TStatisticsReport full = Build(Request(kGrade7, {}, "2024-08-01", "2024-08-01"));
    EXPECT_EQ(full.Grades.at(0).Classes.at(0).Name, "初一(1)班 一班");
    EXPECT_EQ(full.TermTitle, "");  // the summer holidays
    EXPECT_EQ(full.Categories.size(), 7u) << "no category asked for: every visible one";
}

TEST_F(StatisticsReportTest, TheGradesAReaderSees) {
    struct TCase {
        const char* Name;
        int UserType;
        std::string ClassList;
        int Grade;
        std::vector<int> Grades;  // reported, in order; empty: refused as forbidden
    };
    // An administrator asking for all grades gets only grades that have classes. Asked for 初三
    // directly, it gets 初三 with no classes. A teacher gets the grades its classes belong to. A
    // list naming no existing class, an empty list, or a grade outside the list is refused as
    // forbidden.
    const TCase cases[] = {
        {"administrator, every grade with classes", kAdministrator, "", 0, {kGrade7, kGrade8}},
        {"administrator, a grade without classes", kAdministrator, "", kGrade9, {kGrade9}},
        {"teacher of one class of 初二", kTeacher, std::to_string(Grade8B), 0, {kGrade8}},
        {"teacher of both grades",
         kTeacher,
         std::to_string(Grade8A) + "`" + std::to_string(ClassC),
         0,
         {kGrade7, kGrade8}},
        {"teacher asks for their grade", kTeacher, std::to_string(Grade8B), kGrade8, {kGrade8}},
        {"teacher asks for another grade", kTeacher, std::to_string(Grade8B), kGrade7, {}},
        {"teacher with an empty class list", kTeacher, "", 0, {}},
        {"teacher whose list names no class", kTeacher, "abc`9999", 0, {}},
        {"student of 初一", 1, std::to_string(ClassA), 0, {kGrade7}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TUserRights rights = Reader(c.UserType, c.ClassList);
        TStatisticsRequest request = Request(c.Grade, {kExercise}, "2024-03-04", "2024-03-08");
        if (c.Grades.empty()) {
            try {
                BuildStatisticsReport(Context(), rights, request);
                ADD_FAILURE() << "not refused";
            } catch (const EStatisticsRefused& refused) {
                EXPECT_TRUE(refused.Forbidden()) << refused.what();
            }
            continue;
        }
        const TStatisticsReport report = BuildStatisticsReport(Context(), rights, request);
        std::vector<int> grades;
        for (const TStatisticsGrade& grade : report.Grades) grades.push_back(grade.GradeID);
        EXPECT_EQ(grades, c.Grades);
        EXPECT_EQ(report.GradeTitle, c.Grade == 0 ? "全部年级" : report.Grades.at(0).Name);
        // A teacher sees the whole grade: a rank needs every class.
        EXPECT_EQ(report.Grades.at(0).Classes.size(), c.Grades.front() == kGrade7   ? 3u
                                                      : c.Grades.front() == kGrade8 ? 2u
                                                                                    : 0u);
    }
    // A guest is refused outright. The test checks only that the refusal is thrown, not whether it
    // is marked forbidden.
    EXPECT_THROW(BuildStatisticsReport(Context(), TUserRights{}, Request(0, {}, "2024-03-04", "2024-03-08")),
                 EStatisticsRefused)
        << "a guest";
}

TEST_F(StatisticsReportTest, RequestsItRefuses) {
    struct TCase {
        const char* Name;
        TStatisticsRequest Request;
        const char* Reason;
    };
    TStatisticsRequest noDates = Request(0, {}, "2024-03-04", "2024-03-08");
    noDates.Days = {};
    // None of these refusals is a rights matter, so Forbidden is false and the reason text is what
    // the reader sees. Weeks are counted after widening to whole weeks, so two Mondays 53 weeks
    // apart already span 54 weeks.
    const TCase cases[] = {
        {"a grade that does not exist", Request(999, {}, "2024-03-04", "2024-03-08"), "所选年级不存在。"},
        {"a hidden category", Request(0, {kExercise, Hidden}, "2024-03-04", "2024-03-08"),
         "所选评分项目不存在或未公开。"},
        {"a category that does not exist", Request(0, {999}, "2024-03-04", "2024-03-08"),
         "所选评分项目不存在或未公开。"},
        {"the end before the start", Request(0, {}, "2024-03-08", "2024-03-04"), "开始日期晚于结束日期。"},
        {"54 weeks", Request(0, {}, "2023-03-06", "2024-03-11"), "统计区间不能超过53周。"},
        {"no dates", noDates, "请选择统计的日期。"},
    };
    for (const TCase& c : cases) {
        try {
            Build(c.Request);
            ADD_FAILURE() << c.Name << ": not refused";
        } catch (const EStatisticsRefused& refused) {
            EXPECT_FALSE(refused.Forbidden()) << c.Name;
            EXPECT_STREQ(refused.what(), c.Reason) << c.Name;
        }
    }
    // 53 weeks, from a Sunday to a Monday, is the longest range taken.
    EXPECT_EQ(Build(Request(0, {kExercise}, "2023-03-12", "2024-03-04")).Weeks.size(), 53u);
}

// ---- Ranges
// --------------------------------------------------------------------------------------------------

TEST_F(StatisticsReportTest, RangeChoices) {
    // With five school days a week runs Monday to Friday. With seven it runs to Sunday, so Sunday
    // 24 March belongs to the week of the 18th.
    EXPECT_EQ(SchoolWeekOf(Day("2024-03-20"), 5), (TDaySpan{Day("2024-03-18"), Day("2024-03-22")}));
    EXPECT_EQ(SchoolWeekOf(Day("2024-03-24"), 7), (TDaySpan{Day("2024-03-18"), Day("2024-03-24")}));
    struct TMonth {
        int Year;
        unsigned Month;
        const char *First, *Last;
    };
    // A month is made of the weeks whose Monday falls inside it. March 2024 starts on Monday the
    // 4th, and April's last Monday, the 29th, carries its month to Friday 3 May.
    for (const TMonth& m : {TMonth{2024, 3, "2024-03-04", "2024-03-29"},    // begins on a Friday
                            TMonth{2024, 4, "2024-04-01", "2024-05-03"},    // its last week reaches into May
                            TMonth{2024, 9, "2024-09-02", "2024-10-04"},    // 30 September is a Monday
                            TMonth{2024, 2, "2024-02-05", "2024-03-01"},    // a leap year's February
                            TMonth{2023, 12, "2023-12-04", "2023-12-29"}})  // the year's last month
        EXPECT_EQ(SchoolMonthOf(m.Year, m.Month, 5), (TDaySpan{Day(m.First), Day(m.Last)}))
            << m.Year << "-" << m.Month;
    EXPECT_EQ(SchoolMonthOf(2024, 3, 7).Last, Day("2024-03-31"));

    School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-26", "2024-07-10");
    // A day inside the second term yields that term's title and its full span. 1 August lies
    // between years, so it yields no term.
    const auto term = TermRangeOf(Context(), Day("2024-03-20"));
    ASSERT_TRUE(term.has_value());
    EXPECT_EQ(term->Title, "2023-2024学年 第2学期");
    EXPECT_EQ(term->Days, (TDaySpan{Day("2024-02-26"), Day("2024-07-10")}));
    EXPECT_FALSE(TermRangeOf(Context(), Day("2024-08-01")).has_value());

    // The offered list: this week, last week, a year of months from this one back, then the terms.
    const std::vector<TStatisticsRange> choices = StatisticsRangeChoices(Context(), Day("2024-03-20"));
    // Two week choices, kStatisticsMonthChoices months, and the two terms of the school year.
    ASSERT_EQ(choices.size(), 2u + kStatisticsMonthChoices + 2u);
    EXPECT_EQ(choices[0].Label, "本周");
    EXPECT_EQ(choices[0].Days, (TDaySpan{Day("2024-03-18"), Day("2024-03-22")}));
    EXPECT_EQ(choices[1].Label, "上周");
    EXPECT_EQ(choices[1].Days, (TDaySpan{Day("2024-03-11"), Day("2024-03-15")}));
    EXPECT_EQ(choices[2].Label, "2024年3月");
    EXPECT_EQ(choices[2].Days, SchoolMonthOf(2024, 3, 5));
    // Index 2 is March, and each later entry steps one month back: February, January, then
    // December 2023.
    EXPECT_EQ(choices[5].Label, "2023年12月") << "the months run back over the year's turn";
    std::vector<std::string> terms;
    for (std::size_t k = 2 + kStatisticsMonthChoices; k < choices.size(); ++k) terms.push_back(choices[k].Label);
    EXPECT_EQ(terms, (std::vector<std::string>{"2023-2024学年 第1学期", "2023-2024学年 第2学期"}));
}

TEST(ReportNumberTextTest, TwoDecimalsRoundedAsTheSiteRounds) {
    // As a double, 2.005 lies just below 2.005, so "2.01" needs rounding that does more than plain
    // printf-style formatting. Negative values keep their sign.
    const std::pair<double, const char*> cases[] = {{0, "0.00"},       {9, "9.00"},       {8.5, "8.50"},
                                                    {2.005, "2.01"},   {17.499, "17.50"}, {100, "100.00"},
                                                    {-1.234, "-1.23"}, {0.001, "0.00"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(ReportNumberText(value), text) << value;
}

// ---- The weekly sheet
// ----------------------------------------------------------------------------------------

TEST_F(StatisticsReportTest, TheWeeklySheetShowsTheLatestDayScoreAndThePeriodAverage) {
    School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-26", "2024-07-10");
    // Two whole-day marks of one day: the one entered later is shown.
    School.AddMark(kExercise, kGrade7, ClassA, 0, 8, "2024-03-18");
    School.Execute("update Mark set CreateDate=CreateDate+0.001 where MarkID=(select max(MarkID) from Mark)");
    School.AddMark(kExercise, kGrade7, ClassA, 0, 9, "2024-03-18");
    School.Execute("update Mark set CreateDate=CreateDate+0.002 where MarkID=(select max(MarkID) from Mark)");
    // B's only mark has period 2, so its whole-day cell stays empty.
    School.AddMark(kExercise, kGrade7, ClassB, 2, 7, "2024-03-18");  // a period: not a whole-day mark
    // Periods 1 and 3 average to (95 + 90) / 2 = 92.5, listed as period-score pairs. The period 0
    // mark of 10 is left out.
    School.AddMark(kDiscipline, kGrade7, ClassA, 1, 95, "2024-03-19");
    School.AddMark(kDiscipline, kGrade7, ClassA, 3, 90, "2024-03-19");
    School.AddMark(kDiscipline, kGrade7, ClassA, 0, 10, "2024-03-19");  // period 0: not a period mark

    TSchoolContext context = Context();
    const TUserRights rights = Administrator();
    TLayoutSettings layout = School.State().Layout;
    layout.UnitName = "实验中学";
    // The table is read for Wednesday 20 March, so ChosenDay is column 2. MadeOn is the separate
    // date passed in, 21 March.
    const TWeekSheet day = MakeWeekSheet(
        ReadWeeklyTable(context, rights, kExercise, kGrade7, Day("2024-03-20")), layout, Day("2024-03-21"));
    EXPECT_TRUE(day.Built());
    EXPECT_EQ(day.Title, "初一 课间操 周评分表");
    // Week 4 because the term begins on Monday 26 February.
    EXPECT_EQ(day.Subtitle, "2023-2024学年 第2学期 第4周  2024-03-18 至 2024-03-22");
    EXPECT_EQ(day.DayNames, (std::vector<std::string>{"星期一", "星期二", "星期三", "星期四", "星期五"}));
    EXPECT_EQ(day.DayDates.front(), "2024-03-18");
    EXPECT_EQ(day.ChosenDay, 2);
    EXPECT_EQ(day.ClassNames, (std::vector<std::string>{"初一(1)班", "初一(2)班", "初一(3)班"}));
    EXPECT_EQ(day.Cells[0][0].Kind, TWeekSheetCell::TKind::Score);
    EXPECT_EQ(day.Cells[0][0].Value, 9);
    EXPECT_EQ(day.Cells[1][0].Kind, TWeekSheetCell::TKind::Empty);
    EXPECT_EQ(day.MadeOn, Day("2024-03-21"));

    const TWeekSheet periods = MakeWeekSheet(
        ReadWeeklyTable(context, rights, kDiscipline, kGrade7, Day("2024-03-23")), layout, Day("2024-03-23"));
    EXPECT_EQ(periods.ChosenDay, -1) << "a Saturday is no column";
    EXPECT_EQ(periods.Cells[0][1].Kind, TWeekSheetCell::TKind::Average);
    EXPECT_EQ(periods.Cells[0][1].Value, 92.5);
    EXPECT_EQ(periods.Cells[0][1].Periods, "1-95 3-90");

    // A limited reader's view of a hidden category: the classes not on their list are withheld.
    School.Execute("update Category set Visibled=0 where CategoryID=" + std::to_string(kExercise));
    School.ReloadLists();
    TSchoolContext hidden = Context();
    const TWeekSheet limited = MakeWeekSheet(ReadWeeklyTable(hidden, Reader(kTeacher, std::to_string(ClassB)),
                                                             kExercise, kGrade7, Day("2024-03-20")),
                                             layout, Day("2024-03-20"));
    EXPECT_EQ(limited.Cells[0][0].Kind, TWeekSheetCell::TKind::Withheld);
    EXPECT_EQ(limited.Cells[1][0].Kind, TWeekSheetCell::TKind::Empty);

    EXPECT_FALSE(MakeWeekSheet(TWeeklyTable{}, layout, Day("2024-03-20")).Built()) << "a table never read";
}

}  // namespace
}  // namespace orvanta
