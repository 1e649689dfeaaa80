// orvanta-make-school: turns the empty main database of a new data folder into a school of realistic size
// for load measurements: one school system, three grades of classes, head teachers and duty staff, the
// categories and score schemes a school uses, a calendar of school years and years of daily marks up to
// today. It also answers the questions the route bench asks of a data folder (--describe, --list-classes).
//
// Dates follow the site's rule: a day D is stored as julianday(datetime(D,'localtime')), a moment as the
// julian day of the local clock time; both are computed by SQLite here, so run this program in the same
// time zone as the server.
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono;

// ---------------------------------------------------------------------------------------------------------------
// A thin SQLite layer: one connection, prepared statements, errors as exceptions.

class TDb {
public:
    // Opens an existing database file without ever creating one: neither flag includes
    // SQLITE_OPEN_CREATE. SQLite can hand back a handle even when the open fails, so the message
    // is read from it and the handle is closed before throwing. A null handle means SQLite could
    // not allocate one, hence the "out of memory" text.
    TDb(const std::string& path, bool readOnly) {
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(path.c_str(), &Db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = Db_ ? sqlite3_errmsg(Db_) : "out of memory";
            sqlite3_close(Db_);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
        // Waits up to five seconds for a lock held by another connection to the same file before a
        // statement fails with a busy error.
        sqlite3_busy_timeout(Db_, 5000);
    }
    ~TDb() { sqlite3_close(Db_); }
    TDb(const TDb&) = delete;
    TDb& operator=(const TDb&) = delete;

    // Runs one or more statements whose rows are not needed. SQLite's error text is copied into
    // the exception and then released with sqlite3_free, as sqlite3_exec requires.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(Db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql);
        }
    }
    sqlite3* Handle() const { return Db_; }
    long long LastId() const { return sqlite3_last_insert_rowid(Db_); }

private:
    sqlite3* Db_ = nullptr;
};

// A prepared statement bound to the connection it was made on. The Bind calls return the statement
// so that a row's parameters can be chained in one expression before Run.
class TStmt {
public:
    TStmt(TDb& db, const std::string& sql) : Db_(db.Handle()) {
        if (sqlite3_prepare_v2(Db_, sql.c_str(), -1, &Stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(Db_)) + " in: " + sql);
    }
    ~TStmt() { sqlite3_finalize(Stmt_); }
    TStmt(const TStmt&) = delete;
    TStmt& operator=(const TStmt&) = delete;

    // Each Bind checks SQLite's result code and throws the connection's error message, for example
    // for an index past the statement's parameters.
    TStmt& Bind(int index, long long value) { return Check(sqlite3_bind_int64(Stmt_, index, value)); }
    TStmt& Bind(int index, int value) { return Bind(index, static_cast<long long>(value)); }
    TStmt& Bind(int index, double value) { return Check(sqlite3_bind_double(Stmt_, index, value)); }
    // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the viewed characters need not
    // outlive this call.
    TStmt& Bind(int index, std::string_view value) {
        return Check(sqlite3_bind_text(Stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    }
    TStmt& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
    TStmt& BindNull(int index) { return Check(sqlite3_bind_null(Stmt_, index)); }

    // True while a row is available.
    bool Step() {
        // Only ROW and DONE are normal outcomes; any other code, such as a constraint failure on
        // insert, becomes an exception with the connection's message.
        const int rc = sqlite3_step(Stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(sqlite3_errmsg(Db_));
    }
    // Runs a statement that returns no rows and makes it ready for the next bindings.
    void Run() {
        // Insert and update statements return no rows, so Step's result is not needed here.
        // Because Reset also clears the bindings, every parameter must be bound again before the
        // next Run.
        Step();
        Reset();
    }
    void Reset() {
        // sqlite3_reset rewinds the statement so it can run again, and sqlite3_clear_bindings
        // turns every parameter back to NULL.
        sqlite3_reset(Stmt_);
        sqlite3_clear_bindings(Stmt_);
    }
    long long Int(int column) const { return sqlite3_column_int64(Stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(Stmt_, column); }
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(Stmt_, column);
        // A NULL column yields a null pointer from SQLite, which is turned into an empty string.
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    TStmt& Check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db_));
        return *this;
    }
    sqlite3* Db_;
    sqlite3_stmt* Stmt_ = nullptr;
};

// Returns the first column of the first row, or 0 when the query yields no row; callers treat 0 as
// "none found".
long long QueryInt(TDb& db, const std::string& sql) {
    TStmt stmt(db, sql);
    return stmt.Step() ? stmt.Int(0) : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Calendar

std::string Iso(sys_days day) {
    const year_month_day ymd{day};
    // Sixteen bytes hold "YYYY-MM-DD" plus its terminator with room to spare. This text is the
    // form that SQLite's date functions take.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

sys_days LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The calendar day is read from the local clock, not UTC, so near midnight it follows the
    // server's time zone like the stored dates.
    localtime_r(&now, &local);
    return sys_days(year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                    day{static_cast<unsigned>(local.tm_mday)});
}

int SecondsSinceLocalMidnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Example: 14:05:30 local gives 14*3600 + 5*60 + 30 = 50730 seconds.
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// The ISO encoding numbers Monday 1 through Sunday 7, so values above 5 are Saturday and Sunday.
unsigned IsoWeekday(sys_days day) { return weekday{day}.iso_encoding(); }
// Steps back IsoWeekday - 1 days: a Wednesday (3) goes back 2 days to its Monday, and a Monday
// stays where it is.
sys_days MondayOf(sys_days day) { return day - days(IsoWeekday(day) - 1); }
sys_days Date(int y, unsigned m, unsigned d) { return sys_days(year{y} / month{m} / day{d}); }

// The most recent weekday up to today: the day the bench reads and posts, and the last day this program scores.
sys_days LastSchoolDay(sys_days today) {
    while (IsoWeekday(today) > 5) today -= days(1);
    // A Saturday steps back one day and a Sunday two, both to Friday; a weekday is returned
    // unchanged.
    return today;
}

struct TSchoolYear {
    int StartYear;  // the year of its September
    sys_days Term1Start, Term1End, Term2Start, Term2End;
    // Example: StartYear 2023 gives "2023-2024学年".
    std::string Name() const { return std::to_string(StartYear) + "-" + std::to_string(StartYear + 1) + "学年"; }
};

// Autumn term 1 Sep - 20 Jan, spring term 20 Feb - 10 Jul. When today falls in a holiday, the nearest term is
// stretched over today's week so that the week shown by the site has marks.
TSchoolYear SchoolYear(int startYear, sys_days today) {
    // The fixed term limits of the school year that begins in September of startYear. The
    // adjustments below only apply to the school year containing today.
    TSchoolYear y{startYear, Date(startYear, 9, 1), Date(startYear + 1, 1, 20), Date(startYear + 1, 2, 20),
                  Date(startYear + 1, 7, 10)};
    const sys_days monday = MondayOf(today), sunday = monday + days(6);
    // August through December belong to the school year starting that calendar year, and January
    // through July to the one started the year before. StartYearOf repeats this rule.
    const int schoolYearOfToday = static_cast<unsigned>(year_month_day{today}.month()) >= 8
                                      ? static_cast<int>(year_month_day{today}.year())
                                      : static_cast<int>(year_month_day{today}.year()) - 1;
    if (startYear != schoolYearOfToday) return y;
    // Each stretch widens the term to cover today's whole Monday-to-Sunday week. In August the
    // autumn term opens on this week's Monday; in the winter holiday term 1 ends on this Sunday;
    // after the spring term it ends on this Sunday.
    if (today < y.Term1Start) y.Term1Start = monday;                              // August
    if (today > y.Term1End && today < y.Term2Start) y.Term1End = sunday;          // winter holiday
    if (today > y.Term2End) y.Term2End = sunday;                                  // July
    return y;
}

// Both ends of each term are inclusive; days in the gap between the terms are outside.
bool InTerm(const TSchoolYear& y, sys_days day) {
    return (y.Term1Start <= day && day <= y.Term1End) || (y.Term2Start <= day && day <= y.Term2End);
}

int StartYearOf(sys_days day) {
    const year_month_day ymd{day};
    return static_cast<unsigned>(ymd.month()) >= 8 ? static_cast<int>(ymd.year()) : static_cast<int>(ymd.year()) - 1;
}

// ---------------------------------------------------------------------------------------------------------------
// The school

constexpr int kPeriods = 8;

// Lesson times of the eight periods; a period's marks are entered a few minutes after it ends.
constexpr const char* kMorning = "08:00-08:45 08:55-09:40 10:00-10:45 10:55-11:40";
// The afternoon periods, five to eight. kPeriodEnds below holds the end minute of each period
// counted from midnight, for example 8*60+45 = 525 for period 1.
constexpr const char* kAfternoon = "14:00-14:45 14:55-15:40 15:50-16:35 16:45-17:30";
constexpr std::array<int, kPeriods> kPeriodEnds = {8 * 60 + 45,  9 * 60 + 40,  10 * 60 + 45, 11 * 60 + 40,
                                                   14 * 60 + 45, 15 * 60 + 40, 16 * 60 + 35, 17 * 60 + 30};

// How a category is scored: TenPoint on the added 0-10 scheme, Grade on the existing 等级 scheme,
// Hygiene on the 星级 scheme with three rule scores.
enum class TScale { TenPoint, Grade, Hygiene };

struct TCategoryPlan {
    const char* Name;
    TScale Scale;
    // Visible and PerPeriod are written into the Category row as 0 or 1 (Visibled and Optional). A
    // PerPeriod category gets one mark per period instead of one per day.
    int Visible;
    int PerPeriod;
    int MinuteOfDay;  // when the duty staff enter it (per-day categories)
    // Filled with the Category row id once MakeStructure has inserted it.
    long long Id = 0;
};

struct TClassInfo {
    long long ClassID, GradeID;
    // Drawn from a normal distribution (mean 0, spread 0.6) and added to the centre of every score
    // the class gets.
    double Bias;  // some classes are simply better behaved than others
};

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋"};
const char* const kGivenNames[] = {"建国", "丽华", "志强", "秀英", "文杰", "海燕", "俊杰", "晓东", "红梅", "国庆",
                                   "静",   "敏",   "磊",   "婷",   "伟",   "芳",   "军",   "燕",   "勇",   "娟"};
const char* const kLowNotes[] = {"个别学生动作不规范", "有学生迟到", "队列不整齐", "有学生讲话"};

struct TOptions {
    std::string DbPath;
    // -1 means that --marks was not given; ParseOptions requires a value only when generating.
    long long Marks = -1;
    int Classes = 60;
    // The seed of the random generator, so the same options produce the same school and marks.
    unsigned long long Seed = 20261216;
    bool ListClasses = false;
    bool Describe = false;
};

// Prints the optional message and the usage, then ends the process with status 64, so callers
// never see it return.
[[noreturn]] void Usage(const char* message) {
    if (message) std::fprintf(stderr, "orvanta-make-school: %s\n", message);
    std::fprintf(stderr,
                 "usage: orvanta-make-school --db PATH --marks N [--classes 60] [--seed S]\n"
                 "       orvanta-make-school --db PATH --list-classes\n"
                 "       orvanta-make-school --db PATH --describe\n"
                 "PATH is the main database (DATA/Database/Orvanta.db) of a folder the server has started on once.\n");
    std::exit(64);
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    // Reads the next argument as a whole, non-negative decimal number. Trailing characters, a
    // negative value or a missing value end the program through Usage.
    auto number = [&](int& i, const char* name) -> long long {
        if (i + 1 >= argc) Usage((std::string(name) + " needs a value").c_str());
        char* end = nullptr;
        const long long value = std::strtoll(argv[++i], &end, 10);
        if (!end || *end != '\0' || value < 0) Usage((std::string("bad value for ") + name).c_str());
        return value;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // "--db" as the last argument has no value and fails this test, so it ends up as an
        // unknown argument.
        if (arg == "--db" && i + 1 < argc) options.DbPath = argv[++i];
        else if (arg == "--marks") options.Marks = number(i, "--marks");
        else if (arg == "--classes") options.Classes = static_cast<int>(number(i, "--classes"));
        else if (arg == "--seed") options.Seed = static_cast<unsigned long long>(number(i, "--seed"));
        else if (arg == "--list-classes") options.ListClasses = true;
        else if (arg == "--describe") options.Describe = true;
        else if (arg == "--help" || arg == "-h") Usage(nullptr);
        else Usage(("unknown argument " + std::string(arg)).c_str());
    }
    // The class range only matters when generating. --list-classes and --describe just read the
    // database and need only --db.
    if (options.DbPath.empty()) Usage("--db is required");
    if (!options.ListClasses && !options.Describe) {
        if (options.Marks < 0) Usage("--marks is required");
        if (options.Classes < 3 || options.Classes > 600) Usage("--classes must be between 3 and 600");
    }
    return options;
}

// ---------------------------------------------------------------------------------------------------------------
// Questions the bench asks of a data folder (works on the demo school as well)

void ListClasses(TDb& db) {
    // Prints one active ClassID per line, ordered by grade and class number, for the bench to loop
    // over.
    TStmt rows(db, "select ClassID from Class where Actived=1 order by GradeID,NO,ClassID");
    while (rows.Step()) std::printf("%lld\n", rows.Int(0));
}

// Shell assignments: the day to read and post, the grade, the categories and scores to use, the term of the day.
void Describe(TDb& db) {
    // Output lines are KEY=value shell assignments; values that can hold spaces are single-quoted
    // so the output can be evaluated by a shell.
    const std::string day = Iso(LastSchoolDay(LocalToday()));
    const long long grade = QueryInt(
        db, "select GradeID from Grade where Visibled=1 and GradeID in (select GradeID from Class where Actived=1) "
            "order by SchoolSystemID,ViewIndex,GradeID limit 1");
    // A leaf category is a visible one that no other category names as its parent. On a database
    // made by this program every category has parent 0, so each visible one is a leaf.
    const std::string leaf = "Visibled=1 and CategoryID not in (select ParentID from Category)";
    // Optional=0 picks a per-day category and Optional=1 a per-period one, because MakeStructure
    // stores PerPeriod in Optional.
    const long long dayCategory = QueryInt(
        db, "select CategoryID from Category where " + leaf + " and Optional=0 order by ViewIndex,CategoryID limit 1");
    const long long periodCategory = QueryInt(
        db, "select CategoryID from Category where " + leaf + " and Optional=1 order by ViewIndex,CategoryID limit 1");
    std::string reportCategories;
    {
        TStmt rows(db, "select CategoryID from Category where " + leaf + " order by ViewIndex,CategoryID limit 3");
        while (rows.Step()) reportCategories += (reportCategories.empty() ? "" : " ") + std::to_string(rows.Int(0));
    }
    // Two different scores within the day category's scheme (the default scheme is 0-100).
    long long top = 100, bottom = 0;
    {
        TStmt rows(db, "select s.Min,s.Max from ScoreScheme s join Category c on c.ScoreSchemeID=s.ScoreSchemeID "
                       "where c.CategoryID=?");
        rows.Bind(1, dayCategory);
        // Keeps the defaults unless the scheme exists with Max above Min. Example: the 十分制 scheme
        // 0-10 gives bottom 0 and top 10.
        if (rows.Step() && rows.Int(1) > rows.Int(0)) bottom = rows.Int(0), top = rows.Int(1);
    }
    // The term of the day, as the site finds it (term 1 first, the newest school year first).
    std::string termStart, termEnd;
    // Term 1 is tried first, and the loop stops as soon as one matching term has been found. With
    // no matching term in any school year, both ends fall back to the day itself.
    for (int term = 1; term <= 2 && termStart.empty(); ++term) {
        const std::string t = "Term" + std::to_string(term);
        TStmt rows(db, "select date(" + t + "StartDate),date(" + t + "EndDate) from Annual where date(" + t +
                           "StartDate)<=date(?1,'localtime') and date(?1,'localtime')<=date(" + t +
                           "EndDate) order by AnnualID desc limit 1");
        rows.Bind(1, day);
        if (rows.Step()) termStart = rows.Text(0), termEnd = rows.Text(1);
    }
    if (termStart.empty()) termStart = termEnd = day;
    std::printf("BENCH_DAY=%s\n", day.c_str());
    std::printf("BENCH_GRADE=%lld\n", grade);
    std::printf("BENCH_DAY_CATEGORY=%lld\n", dayCategory);
    // With no per-period leaf category the day category is reused, so the bench always gets a
    // category id.
    std::printf("BENCH_PERIOD_CATEGORY=%lld\n", periodCategory ? periodCategory : dayCategory);
    std::printf("BENCH_REPORT_CATEGORIES='%s'\n", reportCategories.c_str());
    // The second score is the top minus one when that stays within the scheme. Example: 0-10
    // prints '10 9'; a 4-5 scheme prints '5 4'.
    std::printf("BENCH_SCORES='%lld %lld'\n", top, std::max(bottom, top - 1));
    std::printf("BENCH_TERM_START=%s\n", termStart.c_str());
    std::printf("BENCH_TERM_END=%s\n", termEnd.c_str());
    std::printf("BENCH_CLASSES=%lld\n", QueryInt(db, "select count(*) from Class where Actived=1"));
    std::printf("BENCH_MARKS=%lld\n", QueryInt(db, "select count(*) from Mark"));
    std::printf("BENCH_DAY_MARKS=%lld\n",
                [&] {
                    TStmt rows(db, "select count(*) from Mark where date(CreateDate)=date(?1,'localtime')");
                    rows.Bind(1, day);
                    return rows.Step() ? rows.Int(0) : 0;
                }());
}

// ---------------------------------------------------------------------------------------------------------------
// Generation

class TSchoolMaker {
public:
    // Random_ is seeded from the options, so the number and order of Pick and distribution calls
    // below decide every generated name, phone number and score.
    TSchoolMaker(TDb& db, const TOptions& options) : Db_(db), Options_(options), Random_(options.Seed) {}

    // MakeStructure must run before SchoolDays, because MarksPerDay counts the classes and
    // categories it creates. All generated rows are written in a single transaction, so the data
    // lands in one commit.
    void Make() {
        const auto started = steady_clock::now();
        CheckEmpty();
        // Journaling in memory and synchronous=OFF cut disk writes during the bulk load. A
        // negative cache_size is in KiB, so -65536 gives a 64 MiB page cache.
        Db_.Exec("PRAGMA journal_mode=MEMORY");
        Db_.Exec("PRAGMA synchronous=OFF");
        Db_.Exec("PRAGMA cache_size=-65536");
        Db_.Exec("BEGIN IMMEDIATE");
        MakeStructure();
        const std::vector<sys_days> schoolDays = SchoolDays();
        MakeCalendar(schoolDays);
        MakeMarks(schoolDays);
        Db_.Exec("COMMIT");
        // Switches the journal back to an on-disk rollback journal once the load is committed.
        Db_.Exec("PRAGMA journal_mode=DELETE");
        const double seconds = duration<double>(steady_clock::now() - started).count();
        Report(schoolDays, seconds);
    }

private:
    // Returns an integer drawn evenly from low to high, both included.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random_); }

    void CheckEmpty() {
        // Requires all nine tables the generator writes to. The server's first start creates them,
        // so the count must be exactly 9.
        if (QueryInt(Db_, "select count(*) from sqlite_master where type='table' and name in "
                          "('Mark','Class','Category','Annual','Grade','SchoolSystem','User','ScoreScheme',"
                          "'ScoreStandard')") != 9)
            throw std::runtime_error("not an Orvanta main database: start orvanta-server once on the data folder");
        if (QueryInt(Db_, "select count(*) from Class") != 0 || QueryInt(Db_, "select count(*) from Mark") != 0)
            throw std::runtime_error("the database already has classes or marks; use a new data folder");
    }

    // Column 0 of DayValue_ is the day stored the site's way, julianday(datetime(D,'localtime')).
    // The statement is reset after each read because DayValue and MidnightValue share it.
    double DayValue(sys_days day) {
        DayValue_.Bind(1, Iso(day));
        DayValue_.Step();
        const double value = DayValue_.Real(0);
        DayValue_.Reset();
        return value;
    }

    // Local midnight of a day as a julian day number (moments are local clock times).
    double MidnightValue(sys_days day) {
        // Column 1, julianday(D), is the julian day of the local clock reading 00:00 on that day.
        // Moments are built by adding fractions of a day to it.
        DayValue_.Bind(1, Iso(day));
        DayValue_.Step();
        const double value = DayValue_.Real(1);
        DayValue_.Reset();
        return value;
    }

    // Keeps or creates exactly one school system named 初中, and removes the grades of every other
    // system before removing the systems themselves. A grade lookup by name can then only find
    // that system's grades.
    void MakeStructure() {
        // One school system, 初中, with its three grades shown.
        Db_.Exec("delete from Grade where SchoolSystemID not in (select SchoolSystemID from SchoolSystem where "
                 "Name='初中')");
        Db_.Exec("delete from SchoolSystem where Name<>'初中'");
        if (QueryInt(Db_, "select count(*) from SchoolSystem") == 0)
            Db_.Exec("insert into SchoolSystem(Name,Years,ViewIndex,Visibled) values('初中',3,1,1)");
        Db_.Exec("update SchoolSystem set ViewIndex=1,Visibled=1");
        const long long system = QueryInt(Db_, "select SchoolSystemID from SchoolSystem");
        const char* const gradeNames[] = {"初一", "初二", "初三"};
        for (int g = 0; g < 3; ++g) {
            // Reuses a grade of that name if the database already has one, otherwise inserts it.
            // Either way it is shown at positions 1, 2 and 3.
            TStmt find(Db_, "select GradeID from Grade where Name=?");
            find.Bind(1, gradeNames[g]);
            long long id = find.Step() ? find.Int(0) : 0;
            if (id == 0) {
                TStmt insert(Db_, "insert into Grade(Name,SchoolSystemID,ViewIndex,Visibled) values(?,?,?,1)");
                insert.Bind(1, gradeNames[g]).Bind(2, system).Bind(3, g + 1).Run();
                id = Db_.LastId();
            }
            TStmt show(Db_, "update Grade set Visibled=1,ViewIndex=? where GradeID=?");
            show.Bind(1, g + 1).Bind(2, id).Run();
            GradeIds_.push_back(id);
            GradeNames_.push_back(gradeNames[g]);
        }

        // Users (type 0 teacher, 1 student, 2 administrator): the administrator, four duty teachers who enter the
        // marks, a head teacher and a monitor per class. None of them can sign in (no password hash is stored);
        // the demo accounts of --sample-school are for that.
        TStmt user(Db_, "insert into User(Username,Password,Name,UserType,Sex,Duty,Phone,CreateDate) "
                        "values(?,'!',?,?,?,?,?,julianday(datetime('now','localtime')))");
        // Binds all six parameters and runs the insert, returning the new UserID. Sex and a phone
        // number "139" plus eight digits (10000000 to 99999999) come from the generator.
        auto addUser = [&](const std::string& login, const std::string& name, int type, const char* duty) {
            user.Bind(1, login).Bind(2, name).Bind(3, type).Bind(4, Pick(0, 1) ? "男" : "女").Bind(5, duty);
            user.Bind(6, "139" + std::to_string(10000000 + Pick(0, 89999999)));
            user.Run();
            return Db_.LastId();
        };
        auto personName = [&] {
            return std::string(kSurnames[Pick(0, std::size(kSurnames) - 1)]) +
                   kGivenNames[Pick(0, std::size(kGivenNames) - 1)];
        };
        addUser("admin", "系统管理员", 2, "德育处");
        // The four duty teachers are the markers that MakeMarks takes turns with.
        for (int i = 1; i <= 4; ++i) Markers_.push_back(addUser("duty" + std::to_string(i), personName(), 0, "值周教师"));

        // Classes, spread evenly over the three grades, each with its head teacher.
        TStmt cls(Db_, "insert into Class(GradeID,NO,Name,StudentNumber,MasterID,MonitorID,Actived) "
                       "values(?,?,?,?,?,?,1)");
        for (int g = 0; g < 3; ++g) {
            // The remainder goes to the lowest grades. Example: 61 classes gives 61/3 = 20 each,
            // and 61%3 = 1 extra class for the first grade, so 21, 20 and 20.
            const int count = Options_.Classes / 3 + (g < Options_.Classes % 3 ? 1 : 0);
            for (int no = 1; no <= count; ++no) {
                const std::string suffix = std::to_string(g + 7) + "_" + std::to_string(no);  // 7_1 = 初一1班
                const long long master = addUser("head" + suffix, personName(), 0, "班主任");
                const long long monitor = addUser("monitor" + suffix, personName(), 1, "班长");
                cls.Bind(1, GradeIds_[g]).Bind(2, no).Bind(3, GradeNames_[g] + std::to_string(no) + "班");
                cls.Bind(4, Pick(40, 52)).Bind(5, master).Bind(6, monitor).Run();
                // Each class gets its own bias drawn here, once, in creation order.
                Classes_.push_back({Db_.LastId(), GradeIds_[g], std::normal_distribution<double>(0, 0.6)(Random_)});
            }
        }

        // Score schemes: the four of a new database plus a ten-point scale for most categories.
        TStmt scheme(Db_, "insert into ScoreScheme(Name,ControlType,Min,Max,Step,Note) values('十分制',0,0,10,1,"
                          "'分数值域[0,10]，步长1')");
        scheme.Run();
        TenPoint_ = Db_.LastId();
        // Both of these schemes come with a new database, so 0 from QueryInt means the database is
        // missing them.
        GradeScheme_ = QueryInt(Db_, "select ScoreSchemeID from ScoreScheme where Name='等级'");
        StarScheme_ = QueryInt(Db_, "select ScoreSchemeID from ScoreScheme where Name='星级'");
        if (GradeScheme_ == 0 || StarScheme_ == 0) throw std::runtime_error("the default score schemes are missing");

        // Categories: seven shown per-day categories (hygiene scored by three rules), one hidden one that is
        // still scored, and lesson discipline per period.
        Db_.Exec("delete from Category");
        // Clearing the sqlite_sequence row makes the AUTOINCREMENT ids of the new categories start
        // again from 1.
        Db_.Exec("delete from sqlite_sequence where name='Category'");
        Categories_ = {
            {"课间操", TScale::TenPoint, 1, 0, 9 * 60 + 50},      {"眼保健操", TScale::Grade, 1, 0, 10 * 60 + 50},
            {"卫生", TScale::Hygiene, 1, 0, 7 * 60 + 40},         {"集会纪律", TScale::Grade, 1, 0, 7 * 60 + 55},
            {"午休纪律", TScale::TenPoint, 1, 0, 13 * 60 + 20},   {"班会", TScale::TenPoint, 1, 0, 17 * 60 + 40},
            {"晚自习", TScale::TenPoint, 1, 0, 20 * 60 + 30},     {"课堂纪律", TScale::TenPoint, 1, 1, 0},
            {"仪容仪表", TScale::TenPoint, 0, 0, 7 * 60 + 30},
        };
        TStmt category(Db_, "insert into Category(ParentID,Name,ScoreSchemeID,ViewIndex,Detailed,Optional,Visibled) "
                            "values(0,?,?,?,?,?,?)");
        int viewIndex = 1;
        for (TCategoryPlan& plan : Categories_) {
            // TenPoint plans use the added 十分制 scheme, Grade plans use 等级, and the remaining
            // Hygiene plan uses 星级.
            const long long schemeId = plan.Scale == TScale::TenPoint ? TenPoint_
                                       : plan.Scale == TScale::Grade  ? GradeScheme_
                                                                      : StarScheme_;
            category.Bind(1, plan.Name).Bind(2, schemeId).Bind(3, viewIndex++);
            // Detailed is set only for hygiene, the one category whose marks carry the three rule
            // scores in ScoreDetail.
            category.Bind(4, plan.Scale == TScale::Hygiene ? 1 : 0).Bind(5, plan.PerPeriod).Bind(6, plan.Visible);
            category.Run();
            plan.Id = Db_.LastId();
        }
        TStmt standard(Db_, "insert into ScoreStandard(CategoryID,ScoreSchemeID,Note,ViewIndex) values(?,?,?,?)");
        int standardIndex = 1;
        // The three rules attach to Categories_[2], which is the hygiene entry only because of its
        // place in the list above.
        for (const char* rule : {"地面清洁，无纸屑杂物", "桌椅摆放整齐", "门窗、讲台干净"})
            standard.Bind(1, Categories_[2].Id).Bind(2, StarScheme_).Bind(3, rule).Bind(4, standardIndex++).Run();
    }

    // Weekdays inside a term, newest first, until there are enough for the requested number of marks.
    std::vector<sys_days> SchoolDays() {
        // Walks back from the last weekday and skips weekends and days outside a term. It stops
        // once the whole days found cover Options_.Marks, then returns them oldest first. Example:
        // 60 classes make 960 marks a day, so 100000 marks need 105 days (104 days give only
        // 99840).
        const sys_days today = LocalToday();
        const long long perDay = MarksPerDay();
        std::vector<sys_days> found;
        long long total = 0;
        for (sys_days day = LastSchoolDay(today); total < Options_.Marks; day -= days{1}) {
            if (IsoWeekday(day) > 5) continue;
            if (!InTerm(SchoolYear(StartYearOf(day), today), day)) continue;
            found.push_back(day);
            total += perDay;
        }
        std::reverse(found.begin(), found.end());
        return found;
    }

    long long MarksPerDay() const {
        long long perClass = 0;
        // Each per-day category adds 1 and the per-period one adds 8, so 8 + 8 = 16 marks per
        // class and school day.
        for (const TCategoryPlan& plan : Categories_) perClass += plan.PerPeriod ? kPeriods : 1;
        return perClass * static_cast<long long>(Classes_.size());
    }

    // Writes one Annual row per school year, from the year of the oldest scored day through the
    // current one. With no school days only the current year is written.
    void MakeCalendar(const std::vector<sys_days>& schoolDays) {
        const sys_days today = LocalToday();
        const int first = schoolDays.empty() ? StartYearOf(today) : StartYearOf(schoolDays.front());
        TStmt annual(Db_, "insert into Annual(Name,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,Term1AM,"
                          "Term1PM,Term2AM,Term2PM) values(?,?,?,?,?,?,?,?,?)");
        for (int startYear = first; startYear <= StartYearOf(today); ++startYear) {
            const TSchoolYear y = SchoolYear(startYear, today);
            annual.Bind(1, y.Name()).Bind(2, DayValue(y.Term1Start)).Bind(3, DayValue(y.Term1End));
            annual.Bind(4, DayValue(y.Term2Start)).Bind(5, DayValue(y.Term2End));
            annual.Bind(6, kMorning).Bind(7, kAfternoon).Bind(8, kMorning).Bind(9, kAfternoon).Run();
            Years_.push_back(y);
        }
    }

    // A ten-point score: mostly 8-10, now and then 6 or 7.
    int TenPointScore(double bias) {
        // Rounds by adding 0.5 and then clamps. Example: bias 0 and a draw of 7.3 give 7; draws
        // below 6 count as 6 and above 10 as 10.
        const double value = std::normal_distribution<double>(8.8 + bias, 1.0)(Random_);
        return std::clamp(static_cast<int>(value + 0.5), 6, 10);
    }
    int FivePointScore(double bias, int low) {
        // Centred on 4.2 plus half the class bias. The result is clamped between low and 5, so the
        // lowest grade can be 2 while each hygiene rule can go down to 1.
        const double value = std::normal_distribution<double>(4.2 + bias * 0.5, 0.7)(Random_);
        return std::clamp(static_cast<int>(value + 0.5), low, 5);
    }

    void MakeMarks(const std::vector<sys_days>& schoolDays) {
        TStmt insert(Db_, "insert into Mark(CategoryID,GradeID,ClassID,Period,Score,ScoreDetail,Note,MarkerID,"
                          "CreateDate,MarkDateTime) values(?,?,?,?,?,?,?,?,?,?)");
        const sys_days today = LocalToday();
        const double nowSeconds = SecondsSinceLocalMidnight();
        // The oldest day is cut short so that the total is exactly the number asked for.
        long long skip = static_cast<long long>(schoolDays.size()) * MarksPerDay() - Options_.Marks;

        // The entries of a day in the order the duty staff make them.
        struct TSlot {
            // One entry of the day for all classes: the category, the period (0 for per-day
            // categories) and the minute of the day when entering starts.
            const TCategoryPlan* Category;
            int Period, Minute;
        };
        std::vector<TSlot> slots;
        for (const TCategoryPlan& plan : Categories_) {
            if (plan.PerPeriod)
                for (int p = 1; p <= kPeriods; ++p) slots.push_back({&plan, p, kPeriodEnds[p - 1] + 2});
            else
                slots.push_back({&plan, 0, plan.MinuteOfDay});
        }
        // The stable sort orders the entries by minute but keeps their category order when two
        // share a minute. Per-period entries start two minutes after their period ends.
        std::stable_sort(slots.begin(), slots.end(), [](const TSlot& a, const TSlot& b) { return a.Minute < b.Minute; });

        int dayIndex = 0;
        for (const sys_days day : schoolDays) {
            const double createDate = DayValue(day);
            const double midnight = MidnightValue(day);
            for (const TSlot& slot : slots) {
                // The marker rotates with the day and the period. Per-day categories (period 0)
                // have one marker for the whole day, while lesson marks pass through the four
                // markers from period to period.
                const long long marker = Markers_[(dayIndex + slot.Period) % Markers_.size()];
                double seconds = slot.Minute * 60.0;
                for (const TClassInfo& item : Classes_) {
                    seconds += Pick(5, 40);  // one class after the other
                    // skip is the surplus of whole days over the marks asked for, dropped from the
                    // first entries of the oldest day. Example: 1000 marks with 960 a day take 2
                    // days; 920 are skipped, so the oldest day keeps only its last 40 entries.
                    // Skipped entries still advance the clock and draw from the generator.
                    if (skip > 0) {
                        --skip;
                        continue;
                    }
                    int score = 0;
                    std::string detail;
                    switch (slot.Category->Scale) {
                        case TScale::TenPoint: score = TenPointScore(item.Bias); break;
                        case TScale::Grade: score = FivePointScore(item.Bias, 2); break;
                        case TScale::Hygiene: {
                            const int a = FivePointScore(item.Bias, 1), b = FivePointScore(item.Bias, 1),
                                      c = FivePointScore(item.Bias, 1);
                            // Three rule scores of 1-5 add up to 3-15. ScoreDetail keeps them as
                            // "a`b`c", for example "4`5`3" for a total of 12.
                            score = a + b + c;
                            detail = std::to_string(a) + "`" + std::to_string(b) + "`" + std::to_string(c);
                            break;
                        }
                    }
                    // On today's date no moment lies after the current local time, so the marks
                    // look already entered.
                    const double moment = (day == today) ? std::min(seconds, nowSeconds) : seconds;
                    insert.Bind(1, slot.Category->Id).Bind(2, item.GradeID).Bind(3, item.ClassID).Bind(4, slot.Period);
                    insert.Bind(5, static_cast<double>(score));
                    if (detail.empty()) insert.BindNull(6); else insert.Bind(6, detail);
                    // Only a ten-point score of 6, the lowest the clamp allows, gets a note picked
                    // from kLowNotes.
                    if (slot.Category->Scale == TScale::TenPoint && score <= 6)
                        insert.Bind(7, kLowNotes[Pick(0, std::size(kLowNotes) - 1)]);
                    else
                        insert.BindNull(7);
                    // MarkDateTime is local midnight plus the seconds as a fraction of a day.
                    // Example: 36000 s (10:00) adds 0.41667.
                    insert.Bind(8, marker).Bind(9, createDate).Bind(10, midnight + moment / 86400.0);
                    insert.Run();
                    ++Made_;
                    if (slot.Category->PerPeriod) ++MadePerPeriod_;
                }
            }
            ++dayIndex;
        }
    }

    // Prints what was made, the count of rows in each table it wrote and the elapsed time. The
    // per-period share is left at 0 when no marks were made.
    void Report(const std::vector<sys_days>& schoolDays, double seconds) {
        std::printf("database      %s\n", Options_.DbPath.c_str());
        std::printf("school        1 school system (初中), grades");
        for (std::size_t g = 0; g < GradeIds_.size(); ++g)
            std::printf(" %s(GradeID %lld)", GradeNames_[g].c_str(), GradeIds_[g]);
        std::printf("\nclasses       %zu active, ClassID %lld..%lld\n", Classes_.size(),
                    Classes_.empty() ? 0 : Classes_.front().ClassID, Classes_.empty() ? 0 : Classes_.back().ClassID);
        std::printf("users         %lld (administrator, %zu duty teachers, head teachers, monitors; no sign-in)\n",
                    QueryInt(Db_, "select count(*) from User"), Markers_.size());
        std::printf("categories   ");
        for (const TCategoryPlan& plan : Categories_)
            std::printf(" %s=%lld%s%s%s", plan.Name, plan.Id, plan.PerPeriod ? "(per period 1-8)" : "",
                        plan.Scale == TScale::Hygiene ? "(detailed, 3 rules)" : "", plan.Visible ? "" : "(hidden)");
        std::printf("\nscore schemes %lld (十分制 0-10 added as %lld)\n", QueryInt(Db_, "select count(*) from ScoreScheme"),
                    TenPoint_);
        std::printf("school years  %zu:", Years_.size());
        for (const TSchoolYear& y : Years_)
            std::printf(" %s[%s..%s, %s..%s]", y.Name().c_str(), Iso(y.Term1Start).c_str(), Iso(y.Term1End).c_str(),
                        Iso(y.Term2Start).c_str(), Iso(y.Term2End).c_str());
        std::printf("\nschool days   %zu (Mon-Fri in term), %s .. %s\n", schoolDays.size(),
                    schoolDays.empty() ? "-" : Iso(schoolDays.front()).c_str(),
                    schoolDays.empty() ? "-" : Iso(schoolDays.back()).c_str());
        std::printf("marks         %lld (%lld per school day; per period %lld = %.0f%%)\n", Made_, MarksPerDay(),
                    MadePerPeriod_, Made_ ? 100.0 * static_cast<double>(MadePerPeriod_) / static_cast<double>(Made_) : 0);
        std::printf("file size     %.1f MB\n",
                    static_cast<double>(std::filesystem::file_size(Options_.DbPath)) / (1024.0 * 1024.0));
        std::printf("time          %.2f s\n", seconds);
    }

    TDb& Db_;
    const TOptions& Options_;
    std::mt19937_64 Random_;
    // Declared after Db_, so the reference is already bound when this statement is prepared.
    // Members are initialised in declaration order.
    TStmt DayValue_{Db_, "select julianday(datetime(?1,'localtime')),julianday(?1)"};
    std::vector<long long> GradeIds_;
    std::vector<std::string> GradeNames_;
    std::vector<long long> Markers_;
    std::vector<TClassInfo> Classes_;
    std::vector<TCategoryPlan> Categories_;
    std::vector<TSchoolYear> Years_;
    long long TenPoint_ = 0, GradeScheme_ = 0, StarScheme_ = 0;
    long long Made_ = 0, MadePerPeriod_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const TOptions options = ParseOptions(argc, argv);
    try {
        // Checked first so that a folder the server never started on gets a clear message. The
        // open flags could not create the file anyway.
        if (!std::filesystem::exists(options.DbPath))
            throw std::runtime_error(options.DbPath + " does not exist: start orvanta-server once on the data folder");
        // --list-classes and --describe open the file read-only and can both run in one call;
        // generating needs write access.
        const bool readOnly = options.ListClasses || options.Describe;
        TDb db(options.DbPath, readOnly);
        if (options.ListClasses) ListClasses(db);
        if (options.Describe) Describe(db);
        if (!readOnly) {
            TSchoolMaker maker(db, options);
            maker.Make();
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanta-make-school: %s\n", e.what());
        return 1;
    }
}
