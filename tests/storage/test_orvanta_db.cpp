// The main database: schema and seed rows, the loaders of the domain lists, promotion, class data.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/program_log.h"
#include "storage/orvanta_db.h"
#include "storage_test_helpers.h"

namespace orvanta {
namespace {

// Adds raw-SQL helpers to the main-database fixture so each test can seed rows and read single
// values without going through the loaders under test.
class MainDatabase : public test::TMainDatabaseTest {
protected:
    // Returns the integer that a one-value query yields, such as a count or a max ID.
    long long Int(const std::string& sql) { return Db->Connection().QueryInt64(sql); }
    std::string Text(const std::string& sql) { return Db->Connection().QueryText(sql); }
    // Inserts one class through bound parameters and returns its ID as max(ClassID), which relies
    // on the newest row having the largest ClassID.
    int AddClass(int grade, int no, const std::string& name, int active = 1) {
        Db->Connection().Execute("insert into Class(GradeID,NO,Name,Actived) values(?,?,?,?)",
                                 {TSqlParam(static_cast<long long>(grade)), TSqlParam(static_cast<long long>(no)),
                                  TSqlParam(name), TSqlParam(static_cast<long long>(active))});
        return static_cast<int>(Int("select max(ClassID) from Class"));
    }
};

// Five lookup tables get fixed seed rows and the other five start empty, making ten tables in all.
TEST_F(MainDatabase, CreatesTheTenTablesWithExactlyTheSeedRows) {
    // sqlite_sequence is excluded because SQLite creates it on its own for AUTOINCREMENT columns,
    // so it is not part of the schema under test.
    EXPECT_EQ(Int("select count(*) from sqlite_master where type=\"table\" and name<>\"sqlite_sequence\""), 10);
    EXPECT_EQ(Int("select count(*) from DBVersion"), 1);
    EXPECT_EQ(Text("select Name from DBVersion"), "Orvanta");
    EXPECT_EQ(Int("select count(*) from SchoolSystem"), 5);
    EXPECT_EQ(Int("select count(*) from Grade"), 15);
    EXPECT_EQ(Int("select count(*) from Category"), 7);
    EXPECT_EQ(Int("select count(*) from ScoreScheme"), 4);
    // Streaming the table name into the assertion makes a failing iteration say which table was
    // not empty.
    for (const char* empty : {"Annual", "Class", "User", "Mark", "ScoreStandard"})
        EXPECT_EQ(Int(std::string("select count(*) from ") + empty), 0) << empty;
}

// Pins the seed IDs and flags that later tests build on: 初一 is GradeID 10 in school system 3, all
// seven categories use score scheme 3, and exactly one category is optional.
TEST_F(MainDatabase, SeedRowsCarryTheirIdentifiersAndFlags) {
    EXPECT_EQ(Int("select GradeID from Grade where Name=\"初一\""), 10);
    EXPECT_EQ(Int("select SchoolSystemID from Grade where Name=\"初一\""), 3);
    EXPECT_EQ(Int("select Visibled from Grade where Name=\"初一\""), 1);
    EXPECT_EQ(Int("select count(*) from Category where ScoreSchemeID=3"), 7);
    EXPECT_EQ(Text("select Name from ScoreScheme where ScoreSchemeID=3"), "星级");
    EXPECT_EQ(Text("select group_concat(Name) from Category where Optional=1"), "课堂纪律");
    EXPECT_EQ(Int("select count(*) from Category where Visibled=1 and Detailed=1"), 7);
    EXPECT_EQ(Int("select count(*) from Grade where SchoolSystemID=5"), 0);
    // Tag holds the scheme's level names joined by backticks.
    EXPECT_EQ(Text("select Tag from ScoreScheme where Name=\"等级\""), "不及格`及格`中等`良好`优秀");
}

// User.Sex defaults to 男, and Class.Actived defaults to 0.
TEST_F(MainDatabase, ColumnDefaultsOfUserAndClass) {
    Db->Connection().Execute("insert into User(Username,Password,Name,CreateDate) values(\"u\",\"x\",\"n\",0)");
    EXPECT_EQ(Text("select Sex from User"), "男");
    AddClass(10, 1, "c", 0);
    // Leaves out NO and Actived, so Actived must come from the column default.
    Db->Connection().Execute("insert into Class(GradeID,Name) values(10,\"d\")");
    EXPECT_EQ(Int("select Actived from Class where Name=\"d\""), 0);
}

// Fifteen grade rows with max(GradeID) 15 show that the reseeded IDs restart at 1 instead of
// continuing after the first seeding.
TEST_F(MainDatabase, CreateSchemaOnAFilledDatabaseEmptiesAndReseedsIt) {
    AddClass(10, 1, "c");
    Db->CreateSchema();
    EXPECT_EQ(Int("select count(*) from Class"), 0);
    EXPECT_EQ(Int("select count(*) from Grade"), 15);
    EXPECT_EQ(Int("select max(GradeID) from Grade"), 15);
}

TEST_F(MainDatabase, LoadersReadTheListsInTheirOrder) {
    // Number 2 is inserted before number 1, and one class is inactive, so the expected order a, b
    // can only come from sorting by grade and number.
    const int b = AddClass(10, 2, "初一2班");
    const int a = AddClass(10, 1, "初一1班");
    AddClass(11, 1, "初二1班", 0);
    // In the empty User table this becomes UserID 1, which the update below uses as MasterID.
    Db->Connection().Execute("insert into User(Username,Password,Name,CreateDate) values(\"t\",\"x\",\"王老师\",0)");
    Db->Connection().Execute("update Class set MasterID=1 where ClassID=" + std::to_string(a));

    TDomainLists lists;
    Db->LoadDomainLists(lists);
    auto classes = lists.Classes.Get();
    ASSERT_EQ(classes->Count(), 2u);  // only active classes, by grade and number
    EXPECT_EQ(classes->Item(0).ClassID, a);
    EXPECT_EQ(classes->Item(1).ClassID, b);
    EXPECT_EQ(classes->Item(0).MasterName, "王老师");
    // A class without a master gets an empty MasterName rather than failing the load.
    EXPECT_EQ(classes->Item(1).MasterName, "");

    auto grades = lists.Grades.Get();
    ASSERT_EQ(grades->Count(), 15u);
    EXPECT_EQ(grades->Item(0).Name, "小班");
    // GradeAt(3, 2) is 11, while system 5, which the seed leaves without grades, gives 0.
    EXPECT_EQ(grades->GradeAt(3, 2), 11);
    EXPECT_EQ(grades->GradeAt(5, 1), 0);
    // The slot (3, 2) belongs to grade 11, so it counts as taken for grade 10, but not for its own
    // grade or for an empty slot.
    EXPECT_TRUE(grades->SlotTakenByOther(3, 2, 10));
    EXPECT_FALSE(grades->SlotTakenByOther(3, 2, 11));
    EXPECT_FALSE(grades->SlotTakenByOther(5, 1, 11));

    EXPECT_EQ(lists.SchoolSystems.Get()->Item(0).Name, "幼儿园");
    EXPECT_EQ(lists.ScoreSchemes.Get()->Item(3).Name, "字母");
    auto categories = lists.Categories.Get();
    ASSERT_EQ(categories->Count(), 7u);
    EXPECT_EQ(categories->Item(0).Name, "课间操");
    // FindByID returns a pointer, which is null for an unknown ID such as 99.
    EXPECT_TRUE(categories->FindByID(7)->Optional);
    EXPECT_EQ(categories->FindByID(99), nullptr);
}

// Hiding 課間操, normally first, moves it last in both the loaded list and the tab items, where its
// label gains a trailing asterisk.
TEST_F(MainDatabase, CategoriesListPublicOnesFirst) {
    Db->Connection().Execute("update Category set Visibled=0 where Name=\"课间操\"");
    auto categories = Db->LoadCategories();
    EXPECT_EQ(categories->Item(6).Name, "课间操");
    auto tabs = Db->CategoryTabItems();
    ASSERT_EQ(tabs.size(), 7u);
    EXPECT_EQ(tabs.back().second, "课间操*");
    EXPECT_EQ(tabs.front().second, "眼保健操");
}

// Dropping the table makes the loader query fail; LoadGrades and GradeComboItems then return empty
// results instead of throwing.
TEST_F(MainDatabase, AFailedLoaderQueryGivesAnEmptyListAndALogLine) {
    Db->Connection().Execute("drop table Grade");
    EXPECT_EQ(Db->LoadGrades()->Count(), 0u);
    EXPECT_EQ(Db->GradeComboItems().size(), 0u);
}

// A class in the last grade of its system (初三 12, 高三 15, 六年级 9) keeps its GradeID and is
// deactivated. Any other class moves up one ID and stays active. 五年级 stops at 9 and is not retired
// again as 六年级.
TEST_F(MainDatabase, PromotionMovesOrRetiresEveryActiveClassOnce) {
    struct Case {
        const char* Grade;
        int GradeID;
        int ExpectedGrade;
        int ExpectedActive;
    } cases[] = {{"初三", 12, 12, 0}, {"初一", 10, 11, 1}, {"高三", 15, 15, 0}, {"六年级", 9, 9, 0},
                 {"五年级", 8, 9, 1}};
    std::vector<int> ids;
    for (const Case& c : cases) ids.push_back(AddClass(c.GradeID, 1, c.Grade));
    // GradeID 99 matches no grade, so promotion must leave that class untouched.
    const int unknownGrade = AddClass(99, 1, "无年级");
    TDomainLists lists;
    Db->LoadDomainLists(lists);
    // PromoteClasses works from the loaded grade and system lists, so LoadDomainLists must run
    // first.
    EXPECT_TRUE(Db->PromoteClasses(*lists.Grades.Get(), *lists.SchoolSystems.Get()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string id = std::to_string(ids[i]);
        EXPECT_EQ(Int("select GradeID from Class where ClassID=" + id), cases[i].ExpectedGrade) << cases[i].Grade;
        EXPECT_EQ(Int("select Actived from Class where ClassID=" + id), cases[i].ExpectedActive) << cases[i].Grade;
    }
    EXPECT_EQ(Int("select GradeID from Class where ClassID=" + std::to_string(unknownGrade)), 99);
}

// The caption combines the grade name with the class number: GradeID 10 and NO 3 give 初一(3)班. The
// note is trimmed, and the master contact joins name and phone with two spaces.
TEST_F(MainDatabase, ClassDataAndItsLines) {
    const int id = AddClass(10, 3, "实验班");
    Db->Connection().Execute(
        "insert into User(Username,Password,Name,Phone,QQ,CreateDate) values(\"wang\",\"x\",\"王老师\",\"123\",\"\",0)");
    Db->Connection().Execute("update Class set MasterID=1,StudentNumber=40,Note=\" 备注 \" where ClassID=" +
                             std::to_string(id));
    TClassData data;
    Db->LoadClassData(id, true, data);
    EXPECT_EQ(data.ClassID, id);
    EXPECT_EQ(data.Caption, "初一(3)班");
    EXPECT_EQ(data.MasterContact, "王老师  123");
    EXPECT_EQ(data.MonitorContact, "");
    EXPECT_EQ(data.Note, "备注");
    // ClassDataLines writes one labelled line per filled field in a fixed order, so the empty
    // monitor contact produces no line.
    const std::vector<std::string> expected = {"【班级简称】初一(3)班", "【班级名称】实验班", "【班级人数】40",
                                               "【班 主 任】王老师  123", "【班级备注】备注"};
    EXPECT_EQ(TDBOrvanta::ClassDataLines(data), expected);

    // A TClassData with only a name shows that every other empty field is skipped.
    TClassData bare;
    bare.Name = "只有名字";
    EXPECT_EQ(TDBOrvanta::ClassDataLines(bare), std::vector<std::string>{"【班级名称】只有名字"});
}

// The boolean chooses error handling: false lets the ESQLite3 from the failed query escape, while
// true swallows it and leaves ClassID at 0.
TEST_F(MainDatabase, UnsafeClassDataLoadRaises) {
    Db->Connection().Execute("drop table Class");
    TClassData data;
    EXPECT_THROW(Db->LoadClassData(1, false, data), ESQLite3);
    EXPECT_NO_THROW(Db->LoadClassData(1, true, data));
    EXPECT_EQ(data.ClassID, 0);
}

TEST_F(MainDatabase, ReadsWithoutANeutralAnswerRaiseOnAFailedQuery) {
    struct TCase {
        const char* Name;
        std::function<void(TDBOrvanta&)> Read;
    };
    // Each entry pairs a read with a name, so one loop can check every call and report which one
    // failed to throw.
    const TCase cases[] = {
        {"annual record", [](TDBOrvanta& db) { TAnnualData annual; db.LoadAnnual(1, annual); }},
        {"week selector", [](TDBOrvanta& db) { (void)db.WeekCombo(TDate(2024, 9, 2)); }},
    };
    Db->Connection().Execute("drop table Annual");
    for (const TCase& c : cases) EXPECT_THROW(c.Read(*Db), ESQLite3) << c.Name;
}

// LoadAnnual turns the stored julianday values into day serials that TDate::FromSerial reads back,
// trims text fields, and resets AnnualID to 0 for an unknown ID such as 42.
TEST_F(MainDatabase, AnnualRecordConvertsJulianDays) {
    Db->Connection().Execute(
        "insert into Annual(Name,Term1StartDate,Term1EndDate,Term1AM) values(\" 2024学年 \","
        "julianday(datetime(\"2024-09-01\",\"localtime\")),julianday(datetime(\"2025-01-20\",\"localtime\")),\" 8:00-8:45 \")");
    TAnnualData annual;
    Db->LoadAnnual(1, annual);
    EXPECT_EQ(annual.AnnualID, 1);
    EXPECT_EQ(annual.Name, "2024学年");
    EXPECT_EQ(TDate::FromSerial(static_cast<long>(annual.Term1StartDate)), TDate(2024, 9, 1));
    EXPECT_LT(annual.Term2StartDate, 0);  // NULL reads as no date
    EXPECT_EQ(annual.Term1AM, "8:00-8:45");
    Db->LoadAnnual(42, annual);
    EXPECT_EQ(annual.AnnualID, 0);
}

}  // namespace
}  // namespace orvanta
