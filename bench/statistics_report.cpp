// orvanta-bench-report: what the scoring statistics report and its files cost for a whole term of a
// large school.
//
//   orvanta-bench-report [--marks N] [--runs R]
//
// Makes a main database with 60 classes (20 in each of 初一, 初二, 初三), the seven categories of a new
// school and N marks (default 1000000: 960 a day going back from 2023-02-24, about three years) in a
// new temporary folder, with a term of the last 20 weeks, and prints the median of R runs (default 5)
// of: the site's report of one grade for the term (the reference: the same averaging), the statistics
// report of one grade and of every grade, with three and with all seven categories, and the .xlsx and
// .docx of the largest report. The folder is removed at the end.
#include "school/statistics_report.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "export/report_export.h"
#include "school/weekly_report.h"

#include "bench_support.h"
#include "report_school.h"

namespace {

using namespace orvanta;
using bench::MedianMs;
using bench::TClock;

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::ParseMarksAndRuns(argc, argv, "orvanta-bench-report", {1000000, 5});
    if (!options) return 64;
    const long long marks = options->Marks;
    const int runs = options->Runs;

    const bench::TScratchFolder scratch("report");
    const std::filesystem::path& folder = scratch.Path();
    int status = 0;
    try {
        TDBOrvanta database((folder / "Orvanta.db").string(), "", nullptr);
        database.CreateSchema();
        bench::FillReportSchool(database, marks);
        database.Connection().Execute("PRAGMA wal_checkpoint(TRUNCATE);");
        TDomainLists lists;
        database.LoadDomainLists(lists);
        TLayoutSettings layout;
        const TSchoolContext context(database, lists, layout);

        const TDaySpan term = bench::ReportSchoolTerm();
        const TDate today = *TDate::Parse("2023-02-24");
        TUserRights administrator;
        administrator.UserID = 1;
        administrator.UserType = kAdministratorUserType;
        const auto request = [&](int grade, std::vector<int> categories) {
            TStatisticsRequest made;
            made.GradeID = grade;
            made.CategoryIDs = std::move(categories);
            made.Days = term;
            made.Today = today;
            return made;
        };
        const std::vector<int> three = {1, 2, 7}, all = {};

        const TStatisticsReport largest = BuildStatisticsReport(context, administrator, request(0, all));
        std::printf(
            "marks: %lld, file %.0f MB; %zu classes in %zu grades; a term of %zu weeks; median of %d "
            "runs\n\n",
            marks, static_cast<double>(std::filesystem::file_size(folder / "Orvanta.db")) / 1e6,
            largest.ClassCount(), largest.Grades.size(), largest.Weeks.size(), runs);

        const auto line = [&](const char* what, const std::function<void()>& work) {
            std::printf("%-58s %9.1f ms\n", what, MedianMs(runs, work));
        };
        line("site report, one grade, the term, 3 categories", [&] {
            TReportRequest site;
            site.GradeID = 10;
            site.CategoryIDs = three;
            site.Range = term;
            site.NumberedWeeks = true;
            site.Today = today;
            TWeeklyReport report = PlanWeeklyReport(context, site);
            LoadWeeklyAverages(context, report);
        });
        line("statistics report, one grade, the term, 3 categories",
             [&] { (void)BuildStatisticsReport(context, administrator, request(10, three)); });
        line("statistics report, every grade, the term, 3 categories",
             [&] { (void)BuildStatisticsReport(context, administrator, request(0, three)); });
        line("statistics report, every grade, the term, 7 categories",
             [&] { (void)BuildStatisticsReport(context, administrator, request(0, all)); });

        const std::filesystem::path xlsx = folder / "report.xlsx", docx = folder / "report.docx";
        line("  its .xlsx, saved", [&] { WriteReportXlsx(largest, xlsx); });
        line("  its .docx, saved", [&] { WriteReportDocx(largest, docx); });
        line("  its .xlsx as the site sends it (written, read back)",
             [&] { (void)ReportBytes(largest, TDocumentFormat::Xlsx); });
        std::printf("\nfiles: .xlsx %.0f KB, .docx %.0f KB\n",
                    static_cast<double>(std::filesystem::file_size(xlsx)) / 1e3,
                    static_cast<double>(std::filesystem::file_size(docx)) / 1e3);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << std::endl;
        status = 1;
    }
    return status;
}
