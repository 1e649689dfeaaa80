// The schema of the main database and the rows a new file starts with.
#include "storage/orvanta_db.h"

namespace orvanta {

namespace {

// Each entry pairs a table name with its CREATE statement. SchemaStatements turns every entry into
// a drop-then-create pair, in this order. Every table's ID is an INTEGER PRIMARY KEY AUTOINCREMENT
// column, and the seed rows name systems and schemes by the ids their insertion order gives them
// (1 for the first).
const char* const kTables[][2] = {
    {"DBVersion",
     "CREATE TABLE [DBVersion] ([DBVersionID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[Name] VARCHAR(20) NOT "
     "NULL,[MainVersion] INTEGER NOT NULL,[SubVersion] INTEGER NOT NULL,[UpdateDate] REAL NOT NULL);"},
    {"Category",
     "CREATE TABLE [Category] ([CategoryID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[ParentID] INTEGER NOT NULL "
     "DEFAULT 0,[Name] NVARCHAR(20) NOT NULL,[ScoreSchemeID] INTEGER NOT NULL DEFAULT 0,[ViewIndex] INTEGER NOT NULL "
     "DEFAULT 0,[Detailed] INTEGER NOT NULL DEFAULT 1,[Optional] INTEGER NOT NULL DEFAULT 0,[Visibled] INTEGER NOT "
     "NULL DEFAULT 0);"},
    {"Annual",
     "CREATE TABLE [Annual] ([AnnualID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[Name] VARCHAR(20) NOT "
     "NULL,[Term1StartDate] REAL NOT NULL,[Term1EndDate] REAL NOT NULL,[Term2StartDate] REAL NULL,[Term2EndDate] REAL "
     "NULL,[Term1AM] VARCHAR(200) NULL,[Term1PM] VARCHAR(200) NULL,[Term2AM] VARCHAR(200) NULL,[Term2PM] "
     "VARCHAR(200) NULL);"},
    {"SchoolSystem",
     "CREATE TABLE [SchoolSystem] ([SchoolSystemID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[Name] NVARCHAR(20) "
     "NOT NULL,[Years] INTEGER NOT NULL DEFAULT 0,[ViewIndex] INTEGER NOT NULL DEFAULT 0,[Visibled] INTEGER NOT NULL "
     "DEFAULT 1);"},
    {"Grade",
     "CREATE TABLE [Grade] ([GradeID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[Name] NVARCHAR(20) NOT "
     "NULL,[SchoolSystemID] INTEGER NOT NULL DEFAULT 0,[ViewIndex] INTEGER NOT NULL DEFAULT 0,[Visibled] INTEGER NOT "
     "NULL DEFAULT 0);"},
    {"Class",
     "CREATE TABLE [Class] ([ClassID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[GradeID] INTEGER  NOT "
     "NULL,[KeyWord] VARCHAR(20) NULL,[NO] INTEGER NOT NULL DEFAULT 0,[Name] VARCHAR(20) NOT NULL,[StudentNumber] "
     "INTEGER NOT NULL DEFAULT 0,[MasterID] INTEGER NOT NULL DEFAULT 0,[MonitorID] INTEGER NOT NULL DEFAULT 0,[Misc] "
     "TEXT NULL,[Note] TEXT NULL,[Actived] INTEGER NOT NULL DEFAULT 0);"},
    {"User",
     "CREATE TABLE [User] ([UserID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[KeyWord] VARCHAR(20) "
     "NULL,[UserType] INTEGER NOT NULL DEFAULT 0,[Username] NVARCHAR(20) NOT NULL,[Password] NVARCHAR(20) NOT "
     "NULL,[ID] NVARCHAR(30) NULL,[Name] NVARCHAR(20) NOT NULL,[Sex] NVARCHAR(2) NOT NULL DEFAULT \"男\",[Duty] "
     "NVARCHAR(30) NULL,[Address] NVARCHAR(50) NULL,[Phone] NVARCHAR(30) NULL,[EMail] NVARCHAR(30) NULL,[QQ] "
     "NVARCHAR(30) NULL,[WX] NVARCHAR(30) NULL,[Birthday] REAL NULL,[Photo] NVARCHAR(255) NULL,[Note] TEXT "
     "NULL,[CreateDate] REAL NOT NULL,[IP] VARCHAR(30) NULL,[LoginDate] REAL NULL,[LastCategoryID] INTEGER NOT NULL "
     "DEFAULT 0,[LastGradeID] INTEGER NOT NULL DEFAULT 0,[ItemList] TEXT NULL,[ClassList] TEXT NULL);"},
    {"Mark",
     "CREATE TABLE [Mark] ([MarkID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[CategoryID] INTEGER  NOT NULL "
     "DEFAULT 0,[GradeID] INTEGER  NOT NULL DEFAULT 0,[ClassID] INTEGER  NOT NULL DEFAULT 0,[Period] INTEGER NOT NULL "
     "DEFAULT 0,[Score] REAL NOT NULL DEFAULT 0,[ScoreDetail] TEXT NULL,[Note] TEXT NULL,[MarkerID] INTEGER  NOT NULL "
     "DEFAULT 0,[CreateDate] REAL NOT NULL,[MarkDateTime] REAL NOT NULL);"},
    {"ScoreScheme",
     "CREATE TABLE [ScoreScheme] ([ScoreSchemeID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[SchemeType] INTEGER "
     "NOT NULL DEFAULT 0,[Name] NVARCHAR(20) NOT NULL,[ControlType] INTEGER NOT NULL DEFAULT 0,[Min] INTEGER NOT NULL "
     "DEFAULT 0,[Max] INTEGER NOT NULL DEFAULT 0,[Step] INTEGER NOT NULL DEFAULT 0,[Tag] TEXT NULL,[Note] TEXT "
     "NULL);"},
    {"ScoreStandard",
     "CREATE TABLE [ScoreStandard] ([ScoreStandardID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[CategoryID] "
     "INTEGER  NOT NULL DEFAULT 0,[ScoreSchemeID] INTEGER NOT NULL DEFAULT 0,[Note] TEXT NOT NULL,[ViewIndex] INTEGER "
     "NOT NULL DEFAULT 0);"},
};

// Builds the rows of a new file in a fixed order: the version row, then school systems, grades,
// categories and score schemes. Grades and categories refer to the ids of rows inserted earlier or
// later in this same list.
std::vector<std::string> BuildSeedStatements() {
    std::vector<std::string> seeds;
    // MainVersion 1, SubVersion 0. UpdateDate is the Julian day number of the local current time,
    // matching the REAL column.
    seeds.push_back(
        "Insert Into [DBVersion]([Name],[MainVersion],[SubVersion],[UpdateDate]) "
        "values(\"Orvanta\",1,0,julianday(datetime(\"now\",\"localtime\")));");
    // Years is the number of years of the system and ViewIndex its place in display order.
    struct System {
        const char* Name;
        int Years, ViewIndex;
    };
    // Five systems get ids 1 to 5 in this order. The grade rows below name them by those numbers.
    for (const System& s : {System{"幼儿园", 3, 1}, System{"小学", 6, 2}, System{"初中", 3, 3}, System{"高中", 3, 4},
                            System{"大学", 4, 5}})
        seeds.push_back("Insert Into [SchoolSystem]([Name],[Years],[ViewIndex]) values(\"" + std::string(s.Name) +
                        "\"," + std::to_string(s.Years) + "," + std::to_string(s.ViewIndex) + ");");
    // System is the SchoolSystemID of a row above, and Visible is written to the Visibled column.
    struct Grade {
        const char* Name;
        int System, ViewIndex, Visible;
    };
    // Fifteen grades: 3 for system 1, 6 for system 2 and 3 each for systems 3 and 4, so system 5
    // gets none. ViewIndex restarts at 1 within each system. Visible is 1 only for systems 3 and
    // 4.
    for (const Grade& g : {Grade{"小班", 1, 1, 0}, Grade{"中班", 1, 2, 0}, Grade{"大班", 1, 3, 0},
                           Grade{"一年级", 2, 1, 0}, Grade{"二年级", 2, 2, 0}, Grade{"三年级", 2, 3, 0},
                           Grade{"四年级", 2, 4, 0}, Grade{"五年级", 2, 5, 0}, Grade{"六年级", 2, 6, 0},
                           Grade{"初一", 3, 1, 1}, Grade{"初二", 3, 2, 1}, Grade{"初三", 3, 3, 1},
                           Grade{"高一", 4, 1, 1}, Grade{"高二", 4, 2, 1}, Grade{"高三", 4, 3, 1}})
        seeds.push_back("Insert Into [Grade]([Name],[SchoolSystemID],[ViewIndex],[Visibled]) values(\"" +
                        std::string(g.Name) + "\"," + std::to_string(g.System) + "," + std::to_string(g.ViewIndex) +
                        "," + std::to_string(g.Visible) + ");");
    // Counts 1 to 6 over the six categories of the loop. The seventh category below is written
    // with 7 so that it follows them.
    int viewIndex = 1;
    // Each category uses ScoreSchemeID 3, the third scheme inserted below. Detailed and Visibled
    // are 1, while ParentID and Optional keep their default 0.
    for (const char* name : {"课间操", "眼保健操", "卫生", "集会纪律", "班会", "晚自习"})
        seeds.push_back("Insert Into [Category]([Name],[ScoreSchemeID],[ViewIndex],[Detailed],[Visibled]) values(\"" +
                        std::string(name) + "\",3," + std::to_string(viewIndex++) + ",1,1);");
    // The only seeded category with Optional 1. It uses the same scheme as the loop's six.
    seeds.push_back(
        "Insert Into [Category]([Name],[ScoreSchemeID],[ViewIndex],[Detailed],[Optional],[Visibled]) "
        "values(\"课堂纪律\",3,7,1,1,1);");
    // Scheme 1 allows integers from 0 to 100 in steps of 1. ControlType and Tag keep their
    // defaults.
    seeds.push_back(
        "Insert Into [ScoreScheme]([Name],[Min],[Max],[Step],[Note]) "
        "values(\"整数\",0,100,1,\"分数值域[0,100]，步长1\");");
    // Scheme 2 has ControlType 1 and values 1 to 5. Tag holds five labels separated by backticks,
    // as many as the values.
    seeds.push_back(
        "Insert Into [ScoreScheme]([Name],[ControlType],[Min],[Max],[Step],[Tag],[Note]) "
        "values(\"等级\",1,1,5,1,\"不及格`及格`中等`良好`优秀\","
        "\"60分以下为不及格，60分为及格线，60分以上80分以下为中等，80分以上90分以下为良好，90分以上为优秀\");");
    // Scheme 3 is the one every seeded category uses: ControlType 2, values 1 to 5 and no Tag.
    seeds.push_back(
        "Insert Into [ScoreScheme]([Name],[ControlType],[Min],[Max],[Step],[Note]) "
        "values(\"星级\",2,1,5,1,\"1-5星级\");");
    // Scheme 4 has ControlType 1 like scheme 2, with five backtick-separated letters as its Tag.
    seeds.push_back(
        "Insert Into [ScoreScheme]([Name],[ControlType],[Min],[Max],[Step],[Tag],[Note]) "
        "values(\"字母\",1,1,5,1,\"A`B`C`D`E\",\"A、B、C、D、E\");");
    return seeds;
}

}  // namespace

// The list is built on the first call and the same vector is returned after that. With ten tables
// it holds twenty statements, each drop directly before its create.
const std::vector<std::string>& TDBOrvanta::SchemaStatements() {
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> list;
        for (const auto& table : kTables) {
            list.push_back("drop table if exists " + std::string(table[0]) + ";");
            list.push_back(table[1]);
        }
        return list;
    }();
    return statements;
}

// Built once on first use, like SchemaStatements.
const std::vector<std::string>& TDBOrvanta::SeedStatements() {
    static const std::vector<std::string> statements = BuildSeedStatements();
    return statements;
}

void TDBOrvanta::CreateSchema() {
    // Two separate transactions; a failed schema batch is logged and the seed batch still runs, then
    // the failure reaches the caller.
    RunBatches({&SchemaStatements(), &SeedStatements()}, false);
    // Neither batch creates the Mark indexes, so they are added here once the tables and rows are
    // in place.
    EnsureMarkIndexes();
}

const std::vector<std::string>& TDBOrvanta::MarkIndexStatements() {
    // Every page asks for the marks of a day or a range of days, most of them for one category: these
    // indexes let those reads touch only the rows they return, however many years of marks the file
    // holds.
    static const std::vector<std::string> statements = {
        "CREATE INDEX IF NOT EXISTS [IX_Mark_CategoryID_CreateDate] ON [Mark] ([CategoryID],[CreateDate]);",
        // The weekly table, the busiest page, reads one grade of one category: it then skips the other
        // grades' marks instead of reading and dropping them.
        "CREATE INDEX IF NOT EXISTS [IX_Mark_CategoryID_GradeID_CreateDate] ON [Mark] "
        "([CategoryID],[GradeID],[CreateDate]);",
        "CREATE INDEX IF NOT EXISTS [IX_Mark_CreateDate] ON [Mark] ([CreateDate]);"};
    return statements;
}

void TDBOrvanta::EnsureMarkIndexes() {
    // Without a Mark table there is nothing to index, and CREATE INDEX would fail on the missing
    // table.
    if (Db_->QueryInt64("select count(*) from sqlite_master where type=\"table\" and name=\"Mark\";") == 0) return;
    for (const std::string& statement : MarkIndexStatements()) {
        // One immediate transaction per index, so an index committed earlier stays when a later
        // one fails. IF NOT EXISTS turns a repeat at each start into a no-op.
        TLockedTransaction transaction(*Db_, TTransactionKind::Immediate);
        Db_->Execute(statement);
        transaction.Commit();
    }
}

}  // namespace orvanta
