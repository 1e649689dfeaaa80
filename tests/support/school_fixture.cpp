/*
 * Builds a whole school in a temporary folder and lets tests add rows to its main database. The
 * constructor fixes the order: folders, default site, log, then both databases with their schema,
 * and the lists last. Each Add method inserts one row with bound parameters and returns its ID by
 * reading the column's maximum. Call ReloadLists after adding rows the domain lists cover.
 */
#include "school_fixture.h"

#include <stdexcept>

#include "base/app_folder.h"
#include "base/dates.h"
#include "base/password_hash.h"
#include "base/text_helpers.h"

namespace orvanta::test {

namespace {
// The day is pasted into the statement text rather than bound, so it must be a plain date without
// quotes. SQLite's "localtime" modifier reads the date as UTC midnight and shifts it into the
// local zone. The result has the same form as the "now","localtime" values written below.
std::string DayExpr(const std::string& day) { return "julianday(datetime(\"" + day + "\",\"localtime\"))"; }
}  // namespace

// The Database folder must exist before the database files are opened. The log is created first
// because both databases take its pointer. ReloadLists comes after CreateSchema, so the lists see
// the rows it creates.
TSchoolFixture::TSchoolFixture(const std::string& key) {
    State_.AppFolder = Dir_.Path();
    std::filesystem::create_directories(Dir_.Path() / "Database");
    InstallDefaultSite(Dir_.Path());
    State_.Log = std::make_unique<TLogFile>(Dir_.Path() / "Log", "orvanta");
    State_.MiscDbPath = (Dir_.Path() / "Database" / "Misc.db").string();
    State_.MainDbPath = (Dir_.Path() / "Database" / "Orvanta.db").string();
    State_.MiscDb = std::make_unique<TDBMisc>(State_.MiscDbPath, key, State_.LogPtr());
    State_.MiscDb->CreateSchema();
    State_.MainDb = std::make_unique<TDBOrvanta>(State_.MainDbPath, key, State_.LogPtr());
    State_.MainDb->CreateSchema();
    ReloadLists();
}

// Members are destroyed in reverse order, so State_ closes the databases and the log before Dir_
// removes the folder that holds them.
TSchoolFixture::~TSchoolFixture() = default;

void TSchoolFixture::Execute(const std::string& sql) { Main().Connection().Execute(sql); }

long long TSchoolFixture::QueryInt(const std::string& sql) { return Main().Connection().QueryInt64(sql); }

std::string TSchoolFixture::QueryText(const std::string& sql) { return Main().Connection().QueryText(sql); }

// Refills State_.Lists from the main database, replacing what the constructor or an earlier call
// loaded.
void TSchoolFixture::ReloadLists() { Main().LoadDomainLists(State_.Lists); }

// The parameters follow the column list, with StudentNumber before MasterID. Booleans are bound as
// 1 or 0. max(ClassID) is the new row's ID as long as IDs only grow.
int TSchoolFixture::AddClass(int gradeId, int no, const std::string& name, bool active, int masterId,
                             int monitorId, int studentNumber) {
    Main().Connection().Execute(
        "insert into Class(GradeID,NO,Name,StudentNumber,MasterID,MonitorID,Actived) values(?,?,?,?,?,?,?)",
        {SqlInt(gradeId), SqlInt(no), TSqlParam(name),
         SqlInt(studentNumber), SqlInt(masterId),
         SqlInt(monitorId), TSqlParam(active ? 1LL : 0LL)});
    return static_cast<int>(QueryInt("select max(ClassID) from Class"));
}

int TSchoolFixture::AddAnnual(const std::string& name, const std::string& term1Start, const std::string& term1End,
                              const std::string& term2Start, const std::string& term2End) {
    // An empty term-2 date becomes the literal NULL in the statement, so only the name is bound.
    std::string t2s = term2Start.empty() ? "NULL" : DayExpr(term2Start);
    std::string t2e = term2End.empty() ? "NULL" : DayExpr(term2End);
    Main().Connection().Execute("insert into Annual(Name,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate) "
                                "values(?," + DayExpr(term1Start) + "," + DayExpr(term1End) + "," + t2s + "," +
                                    t2e + ")",
                                {TSqlParam(name)});
    return static_cast<int>(QueryInt("select max(AnnualID) from Annual"));
}

// CreateDate is the given day, while MarkDateTime is the moment of the insert. A missing detail is
// bound as SQL NULL through std::monostate.
int TSchoolFixture::AddMark(int categoryId, int gradeId, int classId, int period, double score,
                            const std::string& day, std::optional<std::string> detail, int markerId) {
    Main().Connection().Execute(
        "insert into Mark(CategoryID,GradeID,ClassID,Period,Score,ScoreDetail,MarkerID,CreateDate,MarkDateTime) "
        "values(?,?,?,?,?,?,?," + DayExpr(day) + ",julianday(datetime(\"now\",\"localtime\")))",
        {SqlInt(categoryId), SqlInt(gradeId),
         SqlInt(classId), SqlInt(period), TSqlParam(score),
         detail ? TSqlParam(*detail) : TSqlParam(std::monostate{}), SqlInt(markerId)});
    return static_cast<int>(QueryInt("select max(MarkID) from Mark"));
}

int TSchoolFixture::AddStandard(int categoryId, int schemeId, const std::string& note, int viewIndex) {
    Main().Connection().Execute("insert into ScoreStandard(CategoryID,ScoreSchemeID,Note,ViewIndex) values(?,?,?,?)",
                                {SqlInt(categoryId),
                                 SqlInt(schemeId), TSqlParam(note),
                                 SqlInt(viewIndex)});
    return static_cast<int>(QueryInt("select max(ScoreStandardID) from ScoreStandard"));
}

int TSchoolFixture::AddCategory(const std::string& name, int schemeId, int viewIndex, bool detailed, bool optional,
                                bool visible) {
    // The three flags are stored as 1 or 0 in Detailed, Optional and Visibled.
    Main().Connection().Execute(
        "insert into Category(Name,ScoreSchemeID,ViewIndex,Detailed,Optional,Visibled) values(?,?,?,?,?,?)",
        {TSqlParam(name), SqlInt(schemeId), SqlInt(viewIndex),
         TSqlParam(detailed ? 1LL : 0LL), TSqlParam(optional ? 1LL : 0LL), TSqlParam(visible ? 1LL : 0LL)});
    return static_cast<int>(QueryInt("select max(CategoryID) from Category"));
}

int TSchoolFixture::AddScheme(const std::string& name, int controlType, int min, int max, int step,
                              const std::string& tag) {
    // An empty tag is stored as NULL, not as empty text.
    Main().Connection().Execute(
        "insert into ScoreScheme(Name,ControlType,Min,Max,Step,Tag) values(?,?,?,?,?,?)",
        {TSqlParam(name), SqlInt(controlType), SqlInt(min),
         SqlInt(max), SqlInt(step),
         tag.empty() ? TSqlParam(std::monostate{}) : TSqlParam(tag)});
    return static_cast<int>(QueryInt("select max(ScoreSchemeID) from ScoreScheme"));
}

int TSchoolFixture::AddUser(const std::string& username, const std::string& name, int userType,
                            const std::string& password, const std::string& classList) {
    // Only the hash from HashPassword is stored, never the plain password. An empty class list
    // becomes NULL, and CreateDate is the moment of the insert.
    Main().Connection().Execute(
        "insert into User(Username,Password,Name,UserType,ClassList,CreateDate) "
        "values(?,?,?,?,?,julianday(datetime(\"now\",\"localtime\")))",
        {TSqlParam(username), TSqlParam(HashPassword(password)), TSqlParam(name),
         SqlInt(userType),
         classList.empty() ? TSqlParam(std::monostate{}) : TSqlParam(classList)});
    return static_cast<int>(QueryInt("select max(UserID) from User"));
}

}  // namespace orvanta::test
