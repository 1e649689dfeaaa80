// orvanta-bench-checks: what the console editors' checks before a post or delete cost on a large school.
//
//   orvanta-bench-checks [--marks N] [--runs R]
//
// Makes a main database with 60 classes, 64 users and N marks (default 1000000) in a new temporary
// folder and prints the median of R runs of each check, beside the plain count of the same marks (the
// mark post's as the day test alone, without an index range) for comparison:
//   - the mark editor's post: a new mark on a day without one (the usual case) and a second mark of a day;
//   - the deletes that ask Mark: a class, a grade, a category, a user who marked, a detail rule, each once
//     with marks and once without.
// The folder is removed at the end.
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

#include "school/category_checks.h"
#include "school/class_checks.h"
#include "school/grade_checks.h"
#include "school/mark_checks.h"
#include "school/score_standard_checks.h"
#include "school/user_checks.h"

#include "bench_support.h"

namespace {

using namespace orvanta;
using bench::MedianMs;
using bench::TClock;

// Marks of the generated school: 960 a day going back from 2023-02-25 (Julian 2460000.5), categories 1-7,
// classes 1-59 in the grades 10-12, markers 1-4; class 60, user 64 and category 8 get none.
void FillSchool(TDBOrvanta& database, long long count) {
    TSQLite3DB& connection = database.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    connection.Execute(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<60) insert into "
        "Class(GradeID,NO,Name,Actived) select 10+(i-1)%3, i, '班级'||i, 1 from n");
    connection.Execute(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<64) insert into "
        "User(Username,Password,Name,UserType,CreateDate) select 'user'||i, '', '用户'||i, case when i=1 "
        "then 2 "
        "else 0 end, 2460000.5 from n");
    connection.Execute(
        "with recursive n(i) as (select 0 union all select i+1 from n where i<" + std::to_string(count - 1) +
        ") insert into Mark(CategoryID,GradeID,ClassID,Period,Score,MarkerID,CreateDate,MarkDateTime) "
        "select 1+i%7, 10+(i%59)%3, 1+i%59, (i/59)%9, 1+i%5, 1+i%4, 2460000.5-i/960, 2460000.8-i/960 from n");
    connection.Execute(
        "insert into ScoreStandard(CategoryID,ScoreSchemeID,Note,ViewIndex) values(1,3,'a',1),(9,3,'b',1)");
    transaction.Commit();
}

TEditedRow RowOf(std::initializer_list<std::pair<const char*, TQueryValue>> fields) {
    TFieldValues values;
    for (const auto& [name, value] : fields) values.push_back({name, value});
    return TEditedRow(std::move(values));
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::ParseMarksAndRuns(argc, argv, "orvanta-bench-checks", {1000000, 5});
    if (!options) return 64;
    const long long marks = options->Marks;
    const int runs = options->Runs;

    const bench::TScratchFolder scratch("checks");
    const std::filesystem::path& folder = scratch.Path();
    int status = 0;
    try {
        TDBOrvanta database((folder / "Orvanta.db").string(), "", nullptr);
        database.CreateSchema();
        FillSchool(database, marks);
        database.Connection().Execute("PRAGMA wal_checkpoint(TRUNCATE);");
        TDomainLists lists;
        database.LoadDomainLists(lists);
        std::printf("marks: %lld, file %.0f MB; median of %d runs\n\n", marks,
                    static_cast<double>(std::filesystem::file_size(folder / "Orvanta.db")) / 1e6, runs);
        std::printf("%-44s %10s %14s\n", "check", "check", "plain count");

        const auto plainCount = [&](const std::string& sql) {
            return MedianMs(runs, [&] { (void)database.Connection().QueryInt64Locked(sql); });
        };
        const auto line = [&](const char* what, const std::function<TRowVerdict()>& check,
                              const std::string& plain, bool rejected) {
            TRowVerdict verdict;
            const double ms = MedianMs(runs, [&] { verdict = check(); });
            if (verdict.has_value() != rejected)
                throw std::runtime_error(std::string(what) + ": unexpected verdict " +
                                         verdict.value_or("passes"));
            std::printf("%-44s %7.2f ms %11.2f ms\n", what, ms, plainCount(plain));
        };

        // The newest day of the generated marks is 2023-02-25; class 1 has marks of category 1 then.
        const TQueryValue markedDay = TQueryValue::Julian(2460000.5);
        const TQueryValue freeDay = TQueryValue::Julian(2460001.5);
        const auto mark = [&](const TQueryValue& day, long long period) {
            TEditedRow row = RowOf({{"MarkID", TQueryValue::Integer(-1)},
                                    {"CategoryID", TQueryValue::Integer(1)},
                                    {"GradeID", TQueryValue::Integer(10)},
                                    {"ClassID", TQueryValue::Integer(1)},
                                    {"Period", TQueryValue::Integer(period)},
                                    {"Score", TQueryValue::Real(3)},
                                    {"CreateDate", day}});
            return CheckMarkPost(database, lists, row, day);
        };
        // The day's marks of class 1, category 1: find a period it has.
        const long long period = database.Connection().QueryInt64Locked(
            "select Period from Mark where CategoryID=1 and ClassID=1 and date(CreateDate)=date(2460000.5) "
            "limit 1");
        const std::string plainDuplicate =
            "select count(*) from Mark where MarkID<>-1 and CategoryID=1 and ClassID=1 and Period=" +
            std::to_string(period) + " and date(CreateDate)=date(\"2023-02-25\",\"localtime\");";
        line(
            "mark post, a new mark of the day", [&] { return mark(freeDay, period); }, plainDuplicate, false);
        line(
            "mark post, a second mark of the day", [&] { return mark(markedDay, period); }, plainDuplicate,
            true);

        // usedValue/unusedValue: what the plain count compares the Mark column with.
        const auto remove = [&](const char* what, TRowVerdict (*check)(TDBOrvanta&, const TEditedRow&),
                                const char* key, long long used, long long unused, const std::string& column,
                                long long usedValue, long long unusedValue) {
            line((std::string(what) + " with marks").c_str(),
                 [&] {
                     return check(database, RowOf({{key, TQueryValue::Integer(used)}}));
                 },
                 "select count(*) from Mark where " + column + "=" + std::to_string(usedValue), true);
            line((std::string(what) + " without marks").c_str(),
                 [&] {
                     return check(database, RowOf({{key, TQueryValue::Integer(unused)}}));
                 },
                 "select count(*) from Mark where " + column + "=" + std::to_string(unusedValue), false);
        };
        remove("class delete", CheckClassDelete, "ClassID", 1, 60, "ClassID", 1, 60);
        remove("category delete", CheckCategoryDelete, "CategoryID", 2, 8, "CategoryID", 2, 8);
        remove("user delete", CheckUserDelete, "UserID", 2, 64, "MarkerID", 2, 64);
        // The rules are on categories 1 (marked) and 9 (no marks).
        const long long scoredRule =
            database.Connection().QueryInt64Locked("select min(ScoreStandardID) from ScoreStandard");
        remove("detail rule delete", CheckScoreStandardDelete, "ScoreStandardID", scoredRule, scoredRule + 1,
               "CategoryID", 1, 9);
        line(
            "grade delete with classes",
            [&] {
                return CheckGradeDelete(database, RowOf({{"GradeID", TQueryValue::Integer(10)}}));
            },
            "select count(*) from Class where GradeID=10", true);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << std::endl;
        status = 1;
    }
    return status;
}
