// orvanta-bench-unscored: what the duty round of a day (the classes not yet scored, and the current marks
// with their markers) costs on a large school.
//
//   orvanta-bench-unscored [--marks N] [--runs R]
//
// Makes a school with orvanta-make-school (found beside this program: 60 classes, nine categories, one of
// them per period 1-8, N marks, default 1000000, up to today or the last Friday) in a new temporary
// folder, removes a third of the last school day's marks so that there is something left to score, and
// prints the median of R runs (default 20) of the round of that day: the whole school for an
// administrator, one per-period category, one period of one grade, and a teacher's own; beside it, the
// scoring form of one category (the class mark page's read of the same day) for comparison. The folder
// is removed at the end.
#include "school/unscored_classes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "school/scoring_form.h"

namespace {

using namespace orvanta;
using bench::MedianMs;

// Runs orvanta-make-school from this program's folder on the database; true when it succeeded.
bool MakeSchool(const std::filesystem::path& database, long long marks) {
    const std::filesystem::path generator =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvanta-make-school";
    const std::string command = "'" + generator.string() + "' --db '" + database.string() + "' --marks " +
                                std::to_string(marks) + " >/dev/null";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::ParseMarksAndRuns(argc, argv, "orvanta-bench-unscored", {1000000, 20});
    if (!options) return 64;
    const long long marks = options->Marks;
    const int runs = options->Runs;

    const bench::TScratchFolder scratch("unscored");
    const std::filesystem::path& folder = scratch.Path();
    const std::filesystem::path file = folder / "Orvanta.db";
    int status = 0;
    try {
        {
            TDBOrvanta empty(file.string(), "", nullptr);
            empty.CreateSchema();
        }
        if (!MakeSchool(file, marks)) throw std::runtime_error("orvanta-make-school failed");
        TDBOrvanta database(file.string(), "", nullptr);
        TSQLite3DB& connection = database.Connection();

        // The last school day the generator filled; a third of its marks go, spread over classes,
        // categories and periods.
        const double last = std::stod(connection.QueryText("select max(CreateDate) from Mark"));
        const TDate day = TDate::FromJulian(last);
        const std::string range =
            "CreateDate>=" + std::to_string(last - 0.5) + " and CreateDate<" + std::to_string(last + 0.5);
        connection.Execute("delete from Mark where " + range + " and (ClassID+CategoryID+Period)%3=0");
        const long long dayMarks = connection.QueryInt64("select count(*) from Mark where " + range);
        const long long allMarks = connection.QueryInt64("select count(*) from Mark");
        connection.Execute("PRAGMA wal_checkpoint(TRUNCATE);");

        TDomainLists lists;
        database.LoadDomainLists(lists);
        TLayoutSettings layout;
        layout.MaxPeriodPerDay = 8;
        TSchoolContext context(database, lists, layout);

        TUserRights administrator;
        administrator.UserID = 1;
        administrator.UserType = kAdministratorUserType;
        const int perPeriod = static_cast<int>(
            connection.QueryInt64("select CategoryID from Category where Optional=1 limit 1"));
        const int grade = lists.Classes.Get()->Item(0).GradeID;
        TUserRights teacher;
        teacher.UserID = 2;
        teacher.UserType = 0;
        teacher.CategoryIDs = {perPeriod, 1};
        for (std::size_t i = 0; i < 10; ++i)
            teacher.ClassIDs.push_back(lists.Classes.Get()->Item(i * 3).ClassID);

        const TUnscoredDay whole = ReadUnscoredClasses(context, administrator, {day, 0, 0, 0});
        if (!whole.SchoolDay) throw std::runtime_error("the generated day is no school day");
        std::printf(
            "marks: %lld, file %.0f MB; the day %s: %lld marks left, %zu items, %d classes unscored, %zu "
            "scored; median of %d runs\n\n",
            allMarks, static_cast<double>(std::filesystem::file_size(file)) / 1e6, day.Iso().c_str(),
            dayMarks, whole.Items.size(), whole.Total, whole.Marks.size(), runs);

        const auto line = [&](const char* what, const std::function<void()>& work) {
            std::printf("%-62s %8.2f ms\n", what, MedianMs(runs, work));
        };
        line("unscored round, the whole school, every category and period", [&] {
            (void)ReadUnscoredClasses(context, administrator, {day, 0, 0, 0});
        });
        line("unscored round, the per-period category, every period", [&] {
            (void)ReadUnscoredClasses(context, administrator, {day, perPeriod, 0, 0});
        });
        line("unscored round, the per-period category, one period, one grade", [&] {
            (void)ReadUnscoredClasses(context, administrator, {day, perPeriod, 3, grade});
        });
        line("unscored round of a teacher (2 categories, 10 classes)", [&] {
            (void)ReadUnscoredClasses(context, teacher, {day, 0, 0, 0});
        });
        line("reference: the scoring form of the per-period category, period 3",
             [&] { (void)ReadScoringForm(context, administrator, perPeriod, day, 3); });
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << std::endl;
        status = 1;
    }
    return status;
}
