/*
 * Seeds an empty main database with a demo school inside one immediate transaction: three users
 * with random passwords, scoring schemes and hygiene rules, a school year worked out from today,
 * classes for six grades and about three weeks of random marks. SampleSchoolYear picks the year
 * that holds today, and AddCalendar writes its term dates as Julian-day expressions. The user row
 * IDs gathered while inserting feed the head teacher of each class and the marker of every mark,
 * so users must go in before classes and marks. The accounts, with their clear passwords, are
 * returned only after the commit succeeds.
 */
#include "storage/sample_school.h"

#include <random>

#include "base/password_hash.h"

namespace orvanta {

namespace {

// Builds a SQL expression rather than a bound value: the ISO date is spliced into the text in
// double quotes and turned into a local-time Julian day, like the other date columns.
std::string DayValue(const TDate& day) { return "julianday(datetime(\"" + day.Iso() + "\",\"localtime\"))"; }

// Inserts one Annual row. The four dates come from DayValue expressions, while the name and the
// four lesson timetables are bound. Each timetable is a space-separated list of start-end times.
void AddCalendar(TSQLite3DB& db, const TDate& today) {
    const TSampleYear year = SampleSchoolYear(today);
    db.Execute("insert into Annual(Name,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,Term1AM,Term1PM,"
               "Term2AM,Term2PM) values(?," + DayValue(year.Term1Start) + "," + DayValue(year.Term1End) + "," +
                   DayValue(year.Term2Start) + "," + DayValue(year.Term2End) + ",?,?,?,?)",
               {TSqlParam(year.Name), TSqlParam(std::string("08:00-08:45 08:55-09:40 10:00-10:45 10:55-11:40")),
                TSqlParam(std::string("14:00-14:45 14:55-15:40 15:50-16:35")),
                TSqlParam(std::string("08:00-08:45 08:55-09:40 10:00-10:45 10:55-11:40")),
                TSqlParam(std::string("14:30-15:15 15:25-16:10 16:20-17:05"))});
}

}  // namespace

TSampleYear SampleSchoolYear(const TDate& today) {
    // The year turns on 16 August, so a today in March belongs to the year that began the August
    // before. For example, a date of month 3 is not past month 8, so the year is today.Year() - 1.
    // Term 1 runs from 16 August to 31 January and term 2 from 1 February to 15 August, which
    // leaves no gap between them.
    const int year = (today.Month() > 8 || (today.Month() == 8 && today.Day() >= 16)) ? today.Year() : today.Year() - 1;
    return {std::to_string(year) + "-" + std::to_string(year + 1) + "学年", TDate(year, 8, 16), TDate(year + 1, 1, 31),
            TDate(year + 1, 2, 1), TDate(year + 1, 8, 15)};
}

std::vector<TSampleAccount> FillSampleSchool(TDBOrvanta& db, const TDate& today) {
    TSQLite3DB& connection = db.Connection();
    // Any existing class leaves the database as it is and yields no accounts. This check runs
    // before the transaction opens.
    if (connection.QueryInt64("select count(*) from Class") != 0) return {};

    // Passwords are drawn before the transaction. The clear text goes back to the caller, and only
    // HashPassword's result is stored.
    std::vector<TSampleAccount> accounts = {{"admin", RandomPassword(), "管理员"},
                                            {"zhanglaoshi", RandomPassword(), "教师"},
                                            {"lilaoshi", RandomPassword(), "教师"}};
    // Immediate takes the write lock when the transaction begins, not at its first write.
    TLockedTransaction transaction(connection, TTransactionKind::Immediate);

    // names, types and accounts line up by index. Type 2 goes with the administrator account and
    // gets Duty 德育处; type 0 goes with the two teachers and gets 班主任.
    const char* const names[] = {"系统管理员", "张老师", "李老师"};
    const int types[] = {2, 0, 0};
    std::vector<long long> userIds;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        connection.Execute("insert into User(Username,Password,Name,UserType,Duty,CreateDate) values(?,?,?,?,?,"
                           "julianday(datetime(\"now\",\"localtime\")))",
                           {TSqlParam(accounts[i].Username), TSqlParam(HashPassword(accounts[i].Password)),
                            TSqlParam(std::string(names[i])), SqlInt(types[i]),
                            TSqlParam(std::string(types[i] == 2 ? "德育处" : "班主任"))});
        // userIds[0] is the administrator and userIds[1] and [2] are the teachers, in account
        // order. Later steps index it this way.
        userIds.push_back(connection.QueryInt64("select last_insert_rowid()"));
    }

    // Scoring set-up: break-time exercises as points out of 100, eye exercises as grades, hygiene
    // through three star-rated rules, the rest as stars (lesson discipline per period).
    connection.Execute("update Category set ScoreSchemeID=1 where Name=\"课间操\"");
    connection.Execute("update Category set ScoreSchemeID=2 where Name=\"眼保健操\"");
    // The hygiene CategoryID is looked up by name because it serves both as the category of its
    // three rules and as the category of the summed hygiene mark below.
    const int hygiene = static_cast<int>(connection.QueryInt64("select CategoryID from Category where Name=\"卫生\""));
    // ViewIndex numbers the three rules 1, 2 and 3 in the order listed. All of them use scheme 3.
    int viewIndex = 1;
    for (const char* rule : {"地面清洁，无纸屑杂物", "桌椅摆放整齐", "门窗、讲台干净"})
        connection.Execute("insert into ScoreStandard(CategoryID,ScoreSchemeID,Note,ViewIndex) values(?,3,?,?)",
                           {SqlInt(hygiene), TSqlParam(std::string(rule)), SqlInt(viewIndex++)});
    AddCalendar(connection, today);

    // Classes of the six visible grades (初一 ... 高三), head teachers alternating between the two teachers.
    struct Grade {
        int GradeID, Classes;
    };
    std::vector<std::pair<int, int>> classes;  // ClassID, GradeID
    int teacher = 0;
    // GradeID and class count for each grade: 4+4+3+3+3+2 gives 19 classes.
    for (const Grade& grade : {Grade{10, 4}, Grade{11, 4}, Grade{12, 3}, Grade{13, 3}, Grade{14, 3}, Grade{15, 2}}) {
        const std::string gradeName =
            connection.QueryText("select Name from Grade where GradeID=" + std::to_string(grade.GradeID));
        for (int no = 1; no <= grade.Classes; ++no) {
            // StudentNumber is 38 + (no*3)%9, so classes 1, 2 and 3 get 41, 44 and 38, and the
            // cycle repeats from class 4. teacher++ % 2 alternates userIds[1] and [2] across all
            // classes in insertion order, not per grade.
            connection.Execute(
                "insert into Class(GradeID,NO,Name,StudentNumber,MasterID,Actived) values(?,?,?,?,?,1)",
                {SqlInt(grade.GradeID), SqlInt(no), TSqlParam(gradeName + std::to_string(no) + "班"), SqlInt(38 + (no * 3) % 9),
                 SqlInt(userIds[1 + teacher++ % 2])});
            // Pairs each new class with its grade for the marks loop below.
            classes.emplace_back(static_cast<int>(connection.QueryInt64("select max(ClassID) from Class")),
                                 grade.GradeID);
        }
    }

    // Each teacher scores the classes they head, in two categories of their own; the administrator
    // scores everything.
    for (const auto& [teacher, categories] : {std::pair<long long, const char*>{userIds[1], "(\"课堂纪律\",\"班会\")"},
                                              std::pair<long long, const char*>{userIds[2], "(\"课堂纪律\",\"晚自习\")"}})
        connection.Execute(
            "update User set "
            "ClassList=(select group_concat(ClassID,'`') from (select ClassID from Class where MasterID=?1 "
            "order by ClassID)),"
            "ItemList=(select group_concat(CategoryID,'`') from (select CategoryID from Category where Name in " +
                std::string(categories) + " order by CategoryID)) where UserID=?1",
            {SqlInt(teacher)});

    // Three weeks of marks up to today, school days only; a fixed seed keeps the demo reproducible.
    std::mt19937 random(20180312);
    // Draws an inclusive integer in [low, high] from the one seeded engine, so every mark depends
    // on the order of the calls below.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // One prepared insert for the couple of thousand marks.
    TSQLite3Statement insert(&connection,
                             "insert into Mark(CategoryID,GradeID,ClassID,Period,Score,ScoreDetail,MarkerID,CreateDate,"
                             "MarkDateTime) values(?,?,?,?,?,?,?,julianday(datetime(?,\"localtime\")),"
                             "julianday(datetime(\"now\",\"localtime\")))");
    // Prepared once and rebound for every mark. Unprepare after the loop releases the statement
    // before the commit.
    insert.Prepare();
    // Starts on the Monday two weeks before this week's Monday, so the span covers the two
    // previous weeks plus this week up to today.
    const TDate first = today.Monday().AddDays(-14);
    for (TDate day = first; day <= today; day = day.AddDays(1)) {
        // ISO weekdays 6 and 7 are Saturday and Sunday.
        if (day.IsoWeekday() > 5) continue;
        for (const auto& entry : classes) {
            // Named copies, not structured bindings: lambdas capture those only from clang 16 on.
            const auto classId = entry.first;
            const auto gradeId = entry.second;
            // Binds all eight parameters afresh for each row, so nothing carries over from the
            // previous mark. An empty detail stores NULL. Each mark names the administrator as
            // marker and the loop's day as its date.
            auto mark = [&](int category, int period, int score, const std::string& detail) {
                insert.BindInt64(1, category);
                insert.BindInt64(2, gradeId);
                insert.BindInt64(3, classId);
                insert.BindInt64(4, period);
                insert.BindInt64(5, score);
                if (detail.empty()) insert.BindNull(6); else insert.BindText(6, detail);
                insert.BindInt64(7, userIds[0]);
                insert.BindText(8, day.Iso());
                (void)insert.ExecuteOnce();  // an error raises; an insert otherwise ends in SQLITE_DONE
            };
            // Categories 1, 2 and 4 get one mark per day each, with period 0.
            mark(1, 0, pick(80, 100), {});
            mark(2, 0, pick(2, 5), {});
            const int a = pick(3, 5), b = pick(2, 5), c = pick(3, 5);
            // Hygiene stores the sum of its three rule scores, with the parts joined by backticks.
            // For example, 4, 3 and 5 give Score 12 and detail "4`3`5".
            mark(hygiene, 0, a + b + c, std::to_string(a) + "`" + std::to_string(b) + "`" + std::to_string(c));
            mark(4, 0, pick(3, 5), {});
            // Category 7 is marked per lesson period 1 to 4, each with a chance of 2 in 3 (pick(0,
            // 2) > 0), so a class gets between 0 and 4 of these marks a day.
            for (int period = 1; period <= 4; ++period)
                if (pick(0, 2) > 0) mark(7, period, pick(3, 5), {});
        }
    }
    insert.Unprepare();
    transaction.Commit();
    return accounts;
}

}  // namespace orvanta
