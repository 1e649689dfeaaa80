// orvanta-bench-report-pdf: what the console's PDF of the scoring statistics report costs, the wait the
// operator sees after 另存为文件… (the document is laid out and written on the UI thread).
//
//   orvanta-bench-report-pdf [--marks N] [--runs R]
//
// Builds the school of orvanta-bench-report (N marks, default 200000; the report's size does not depend
// on N) in a new temporary folder and prints the median of R runs (default 3) of: the document content
// of the report, its HTML, and the PDF written, for one grade with three categories and for every grade
// with all seven, with the page count and size. Runs on Qt's offscreen platform unless another is set.
// The folder is removed at the end.
#include <QGuiApplication>
#include <QString>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "admin/printed_documents.h"
#include "bench_support.h"
#include "export/document_content.h"
#include "report_school.h"
#include "school/rights.h"
#include "school/statistics_report.h"

namespace {

using namespace orvanta;
using bench::MedianMs;

// The pages pdfinfo reports, or -1.
int PageCount(const std::filesystem::path& file) {
    const std::string command = "pdfinfo '" + file.string() + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
    int pages = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%d", &pages) != 1) pages = -1;
        pclose(pipe);
    }
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::ParseMarksAndRuns(argc, argv, "orvanta-bench-report-pdf", {200000, 3});
    if (!options) return 64;
    const long long marks = options->Marks;
    const int runs = options->Runs;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);

    const bench::TScratchFolder scratch("report-pdf");
    const std::filesystem::path& folder = scratch.Path();
    int status = 0;
    try {
        TDBOrvanta database((folder / "Orvanta.db").string(), "", nullptr);
        database.CreateSchema();
        bench::FillReportSchool(database, marks);
        TDomainLists lists;
        database.LoadDomainLists(lists);
        TLayoutSettings layout;
        const TSchoolContext context(database, lists, layout);
        std::printf("marks: %lld; median of %d runs\n\n", marks, runs);

        const auto measure = [&](const char* what, int grade, std::vector<int> categories) {
            TStatisticsRequest request;
            request.GradeID = grade;
            request.CategoryIDs = std::move(categories);
            request.Days = bench::ReportSchoolTerm();
            request.Today = request.Days.Last;
            const TStatisticsReport report = BuildStatisticsReport(context, ConsoleOperatorRights(), request);
            const TDocumentContent content = ReportContent(report);
            const QString path = QString::fromStdString((folder / "report.pdf").string());
            std::printf("%s (%zu classes, %zu weeks)\n", what, report.ClassCount(), report.Weeks.size());
            std::printf("  %-40s %9.1f ms\n", "document content", MedianMs(runs, [&] { (void)ReportContent(report); }));
            std::printf("  %-40s %9.1f ms\n", "its HTML", MedianMs(runs, [&] { (void)console::DocumentHtml(content); }));
            QString error;
            std::printf("  %-40s %9.1f ms\n", "the PDF laid out and written", MedianMs(runs, [&] {
                if (!console::WritePdf(content, path, &error)) throw std::runtime_error(error.toStdString());
            }));
            std::printf("  %d pages, %.0f KB\n\n", PageCount(folder / "report.pdf"),
                        static_cast<double>(std::filesystem::file_size(folder / "report.pdf")) / 1e3);
        };
        measure("one grade, the term, 3 categories", 10, {1, 2, 7});
        measure("every grade, the term, 7 categories", 0, {});
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << std::endl;
        status = 1;
    }
    return status;
}
