// The school the report benches measure: 60 classes (20 in each of 初一, 初二, 初三), the seven
// categories of a new school and N marks, 960 a day going back from 2023-02-24, with a term of the last
// twenty school weeks (2022-10-10 to 2023-02-24).
#pragma once

#include <string>

#include "base/dates.h"
#include "storage/orvanta_db.h"

namespace orvanta::bench {

// Every class in every category each day, 课堂纪律 (category 7) in periods 1-8, the others per day;
// scores 6-10.
inline void FillReportSchool(TDBOrvanta& database, long long count) {
    TSQLite3DB& connection = database.Connection();
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);
    connection.Execute(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<60) insert into "
        "Class(GradeID,NO,Name,Actived) select 10+(i-1)/20, 1+(i-1)%20, '班级'||i, 1 from n");
    connection.Execute(
        "with recursive n(i) as (select 0 union all select i+1 from n where i<" + std::to_string(count - 1) +
        ") insert into Mark(CategoryID,GradeID,ClassID,Period,Score,MarkerID,CreateDate,MarkDateTime) "
        "select 1+(i/60)%7, 10+(i%60)/20, 1+i%60, case when (i/60)%7=6 then 1+(i/420)%8 else 0 end, "
        "6+(i*7)%5, 1, 2459999.5-i/960, 2459999.8-i/960 from n");
    connection.Execute(
        "insert into Annual(Name,Term1StartDate,Term1EndDate) values('2022-2023学年',2459862.5,2459999.5)");
    transaction.Commit();
}

inline TDaySpan ReportSchoolTerm() { return {*TDate::Parse("2022-10-10"), *TDate::Parse("2023-02-24")}; }

}  // namespace orvanta::bench
