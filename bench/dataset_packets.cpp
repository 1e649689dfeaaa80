// orvanta-bench-dataset: what the query dataset of the table editors costs on a large Mark table.
//
//   orvanta-bench-dataset [--marks N] [--runs R]
//
// Makes a main database with N marks (default 1000000) in a new temporary folder, opens two WAL readers
// as the server does, and measures with the mark editor's SELECT ("select * from Mark order by MarkID
// desc"):
//   - opening it (fields from the engine's metadata, key pragmas), and the class editor's detail SELECT;
//   - one packet of 200 rows at the start, the middle and the end of the table, by key (a seek) and by
//     offset (LIMIT/OFFSET), median of R runs;
//   - reading the whole table packet by packet by key, and by offset when N is at most 200000;
//   - an apply of 200 updates, 200 inserts and 50 deletes: the time the connection lock is held.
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

#include "storage/orvanta_db.h"
#include "storage/query_dataset.h"

#include "bench_support.h"

namespace {

using namespace orvanta;
using bench::MedianMs;
using bench::MsSince;
using bench::TClock;

void FillMarks(TDBOrvanta& database, long long count) {
    TSQLite3DB& connection = database.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    connection.Execute(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<" + std::to_string(count) +
        ") insert into Mark(CategoryID,GradeID,ClassID,Period,Score,Note,MarkerID,CreateDate,MarkDateTime) "
        "select 1+i%8, 1+i%3, 1+i%60, i%9, 6+i%5, case when i%17=0 then \"迟到\" end, 1+i%4, "
        "2460000.5-i/960, 2460000.8-i/960 from n");
    transaction.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::ParseMarksAndRuns(argc, argv, "orvanta-bench-dataset", {1000000, 5});
    if (!options) return 64;
    const long long marks = options->Marks;
    const int runs = options->Runs;

    const bench::TScratchFolder scratch("dataset");
    const std::filesystem::path& folder = scratch.Path();
    int status = 0;
    try {
        TDBOrvanta database((folder / "Orvanta.db").string(), "", nullptr);
        database.CreateSchema();
        auto start = TClock::now();
        FillMarks(database, marks);
        std::printf("marks: %lld (made in %.0f ms, file %.0f MB)\n", marks, MsSince(start),
                    static_cast<double>(std::filesystem::file_size(folder / "Orvanta.db")) / 1e6);
        database.Connection().Execute("PRAGMA wal_checkpoint(TRUNCATE);");
        database.OpenReaders(2);

        const std::string markSql = "select * from Mark order by MarkID desc";
        TQueryDataset query(database);
        query.SetSelectSql(markSql);
        std::printf("open \"%s\": %.2f ms (median of %d)\n", markSql.c_str(), MedianMs(runs, [&] {
                        query.Close();
                        query.Open();
                    }),
                    runs);
        TQueryDataset detail(database);
        detail.SetSelectSql(
            "select *,(select Grade.Name from Grade where Grade.GradeID=Class.GradeID) as GradeName,"
            "(select User.Name from User where User.UserID=Class.MasterID) as Master,"
            "(select User.Name from User where User.UserID=Class.MonitorID) as Monitor from Class");
        std::printf("open the class editor's detail SELECT: %.2f ms\n", MedianMs(runs, [&] {
                        detail.Close();
                        detail.Open();
                    }));
        if (!query.PagesByKey()) throw std::runtime_error("the mark editor's SELECT does not page by key");

        std::printf("\none packet of %d rows (median of %d)    by key      by offset\n", kPacketRows, runs);
        for (const auto& [name, offset] : {std::pair<const char*, long long>{"start", 0},
                                           {"middle", marks / 2},
                                           {"end", marks - kPacketRows}}) {
            // The key before that position: keys run from `marks` down to 1.
            const long long afterKey = marks - offset + 1;
            TPacket check;
            const double byKey = MedianMs(runs, [&] { check = query.Fetch({offset, afterKey}); });
            const long long firstByKey = check.Rows.at(0).at(0).AsInteger();
            const double byOffset = MedianMs(runs, [&] { check = query.Fetch({offset, std::nullopt}); });
            if (check.Rows.at(0).at(0).AsInteger() != firstByKey) throw std::runtime_error("the two ways disagree");
            std::printf("  %-6s (row %9lld)            %8.2f ms  %9.2f ms\n", name, offset, byKey, byOffset);
        }

        long long rows = 0;
        int packets = 0;
        start = TClock::now();
        for (TPacketStart next;;) {
            TPacket packet = query.Fetch(next);
            rows += static_cast<long long>(packet.Rows.size());
            ++packets;
            if (packet.AtEnd) break;
            next = packet.Next;
        }
        std::printf("\nwhole table by key: %lld rows in %d packets, %.0f ms (%.3f ms a packet)\n", rows, packets,
                    MsSince(start), MsSince(start) / packets);
        if (marks <= 200000) {
            rows = 0;
            packets = 0;
            start = TClock::now();
            for (long long offset = 0;; offset += kPacketRows) {
                TPacket packet = query.Fetch({offset, std::nullopt});
                rows += static_cast<long long>(packet.Rows.size());
                ++packets;
                if (packet.AtEnd) break;
            }
            std::printf("whole table by offset: %lld rows in %d packets, %.0f ms\n", rows, packets, MsSince(start));
        } else {
            std::printf("whole table by offset: left out above 200000 marks (it grows with the square)\n");
        }

        std::vector<double> applies;
        long long nextKey = marks;
        for (int run = 0; run < runs; ++run) {
            TChangeLog log;
            for (int i = 0; i < 200; ++i)
                log.Update({{"MarkID", TQueryValue::Integer(1 + (run * 997 + i * 4993) % (marks / 2))}},
                           {{"Score", TQueryValue::Real(8.5)}, {"Note", TQueryValue::Text("改")}});
            for (int i = 0; i < 200; ++i)
                log.Insert({{"CategoryID", TQueryValue::Integer(2)}, {"ClassID", TQueryValue::Integer(i % 60 + 1)},
                            {"Score", TQueryValue::Real(9)}, {"CreateDate", TQueryValue::Date(TDate(2024, 3, 1))},
                            {"MarkDateTime", TQueryValue::Date(TDate(2024, 3, 1))}});
            for (int i = 0; i < 50; ++i) log.Delete({{"MarkID", TQueryValue::Integer(nextKey--)}});
            start = TClock::now();
            TApplyResult applied = query.Apply(log);
            applies.push_back(MsSince(start));
            if (!applied) throw std::runtime_error(applied.Message);
        }
        std::sort(applies.begin(), applies.end());
        std::printf("\napply of 200 updates, 200 inserts, 50 deletes (one transaction, synchronous commit, under the "
                    "connection lock): median %.1f ms, max %.1f ms\n",
                    applies[applies.size() / 2], applies.back());
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << std::endl;
        status = 1;
    }
    return status;
}
