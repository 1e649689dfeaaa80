/*
 * Builds the school that the export tests share, and gives them ways of reading it back. The
 * constructor adds three grade-7 classes and one grade-8 class, a school year and a few marks in
 * three categories, then reloads the lists. Report and Sheet read that data as an administrator
 * with fixed dates, and FillGrade7 adds grade-7 classes for tests that need more.
 */
#include "export_fixture.h"

#include "school/rights.h"
#include "school/weekly_table.h"

namespace orvanta::test {

ExportTest::ExportTest() {
    School.State().Layout.UnitName = "实验中学";
    const int a = School.AddClass(kGrade7, 1, "一班");
    const int b = School.AddClass(kGrade7, 2, "二班");
    const int c = School.AddClass(kGrade7, 3, "三班");
    const int d = School.AddClass(kGrade8, 1, "一班");
    School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20", "2024-02-26", "2024-07-10");
    School.AddMark(kExercise, kGrade7, a, 0, 8, "2024-03-04");
    School.AddMark(kExercise, kGrade7, a, 0, 9, "2024-03-05");
    School.AddMark(kExercise, kGrade7, b, 0, 9, "2024-03-04");
    School.AddMark(kExercise, kGrade8, d, 0, 10, "2024-03-04");
    School.AddMark(kEyes, kGrade7, a, 0, 9, "2024-03-04");
    School.AddMark(kEyes, kGrade7, b, 0, 8.5, "2024-03-04");
    School.AddMark(kEyes, kGrade7, c, 0, 7, "2024-03-04");
    School.AddMark(kDiscipline, kGrade7, a, 1, 95, "2024-03-05");
    School.AddMark(kDiscipline, kGrade7, a, 3, 90, "2024-03-05");
    School.ReloadLists();
}

TStatisticsReport ExportTest::Report(int grade) {
    TStatisticsRequest request;
    // The request covers only the exercise and eyes categories for the given grade, over days that
    // include the marks added above.
    request.GradeID = grade;
    request.CategoryIDs = {kExercise, kEyes};
    request.Days = {*TDate::Parse("2024-03-04"), *TDate::Parse("2024-03-08")};
    request.Today = *TDate::Parse("2024-03-15");
    TUserRights administrator;
    administrator.UserID = 1;
    administrator.UserType = kAdministratorUserType;
    return BuildStatisticsReport(School.State().School(), administrator, request);
}

TWeekSheet ExportTest::Sheet(int category) {
    TSchoolContext context = School.State().School();
    TUserRights administrator;
    administrator.UserID = 1;
    administrator.UserType = kAdministratorUserType;
    return MakeWeekSheet(
        ReadWeeklyTable(context, administrator, category, kGrade7, *TDate::Parse("2024-03-06")),
        School.State().Layout, *TDate::Parse("2024-03-15"));
}

void ExportTest::FillGrade7(int count) {
    // Numbering continues from Classes7, so a call with a count not above it adds nothing.
    while (Classes7 < count) {
        ++Classes7;
        School.AddClass(kGrade7, Classes7, "班" + std::to_string(Classes7));
    }
    School.ReloadLists();
}

}  // namespace orvanta::test
