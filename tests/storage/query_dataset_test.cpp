// The query dataset against a real main database file: fields from the engine's metadata for every
// table of the schema, key detection, dates, parameters, packets that leave nothing open between them,
// and applies that write everything or nothing.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <future>
#include <limits>
#include <map>
#include <set>

#include "disk_faults.h"
#include "storage/query_dataset.h"
#include "storage_test_helpers.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

TQueryValue Int(long long value) { return TQueryValue::Integer(value); }
TQueryValue Txt(std::string value) { return TQueryValue::Text(std::move(value)); }

// Every row of a query as "a|b|c" lines: what a table holds, to compare before and after.
std::string Dump(TSQLite3DB& connection, const std::string& sql) {
    std::string text;
    auto table = connection.Query(sql);
    for (; !table->AtEnd(); table->MoveNext()) {
        for (int column = 0; column < table->ColumnCount(); ++column)
            text += (table->IsNull(column) ? "NULL" : table->ReadText(column)) + "|";
        text += "\n";
    }
    return text;
}

class QueryDatasetTest : public test::TMainDatabaseTest {
protected:
    std::unique_ptr<TQueryDataset> Open(const std::string& sql, TInitFieldHook hook = {}) {
        auto query = std::make_unique<TQueryDataset>(*Db);
        query->SetInitFieldHook(std::move(hook));
        query->SetSelectSql(sql);
        query->Open();
        return query;
    }
    TSQLite3DB& Main() { return Db->Connection(); }
    long long Count(const std::string& sql) { return Main().QueryInt64(sql); }
    // Extra tables for the keys the schema does not have.
    void CreateKeyTables() {
        for (const char* sql : {
                 "create table Code(Code text primary key, Name text not null)",
                 "create table Pair(A integer not null, B integer not null, Note text, primary key(A, B)) without rowid",
                 "create table Tagged(TagID integer primary key, Label text not null unique, Slot integer)",
                 "create table Loose(Name text, Data blob)",
                 "create table Down(ID integer primary key desc, Name text)",
                 "create table Partial(ID integer, Name text)",
                 "create unique index IX_Partial_Name on Partial(Name) where Name is not null",
             })
            Main().Execute(sql);
    }
    // `count` marks with keys 1..count, CreateDate running backwards so that it orders them the other way.
    void AddMarks(int count) {
        TLockedTransaction transaction(Main(), TTransactionKind::Immediate);
        for (int i = 1; i <= count; ++i)
            Main().Execute("insert into Mark(CategoryID,GradeID,ClassID,Score,CreateDate,MarkDateTime) values(1,1,?,?,?,0)",
                           {SqlInt(i % 7), static_cast<double>(i % 10), 2460000.5 - i});
        transaction.Commit();
    }
};

// The file's engine knows where every result column comes from: the dataset's fields depend on it.
TEST_F(QueryDatasetTest, EngineIsBuiltWithColumnMetadata) {
    EXPECT_EQ(sqlite3_compileoption_used("ENABLE_COLUMN_METADATA"), 1);
    auto query = Open("select Name from Grade");
    EXPECT_EQ(query->Fields().at(0).Source.TableName, "Grade");
    EXPECT_EQ(query->Fields().at(0).Source.OriginName, "Name");
    EXPECT_EQ(query->Fields().at(0).Source.DatabaseName, "main");
}

// Every table of the schema, as "select * from T" opens it: the key, the auto-increment field, and which
// columns may hold NULL (every other one is NOT NULL and, unless filled by the engine, required).
TEST_F(QueryDatasetTest, FieldsOfEveryTableOfTheSchema) {
    struct TExpected {
        std::string Key;
        std::set<std::string> Nullable;
    };
    const std::map<std::string, TExpected> expected = {
        {"DBVersion", {"DBVersionID", {}}},
        {"Category", {"CategoryID", {}}},
        {"Annual", {"AnnualID", {"Term2StartDate", "Term2EndDate", "Term1AM", "Term1PM", "Term2AM", "Term2PM"}}},
        {"SchoolSystem", {"SchoolSystemID", {}}},
        {"Grade", {"GradeID", {}}},
        {"Class", {"ClassID", {"KeyWord", "Misc", "Note"}}},
        {"User",
         {"UserID",
          {"KeyWord", "ID", "Duty", "Address", "Phone", "EMail", "QQ", "WX", "Birthday", "Photo", "Note", "IP",
           "LoginDate", "ItemList", "ClassList"}}},
        {"Mark", {"MarkID", {"ScoreDetail", "Note"}}},
        {"ScoreScheme", {"ScoreSchemeID", {"Tag", "Note"}}},
        {"ScoreStandard", {"ScoreStandardID", {}}},
    };
    std::set<std::string> tables;
    auto list = Main().Query("select name from sqlite_master where type=\"table\" and name not like \"sqlite%\"");
    for (; !list->AtEnd(); list->MoveNext()) tables.insert(list->ReadText(0));
    std::set<std::string> covered;
    for (const auto& [table, _] : expected) covered.insert(table);
    ASSERT_EQ(tables, covered) << "a table of the schema without expectations here, or the other way round";

    for (const auto& [table, want] : expected) {
        SCOPED_TRACE(table);
        auto query = Open("select * from " + table);
        EXPECT_EQ(query->SourceTableName(), "\"" + table + "\"");
        EXPECT_EQ(query->KeyFields(), want.Key);
        EXPECT_TRUE(query->PagesByKey());
        auto info = Main().Query("PRAGMA table_info(\"" + table + "\")");
        ASSERT_EQ(query->Fields().size(), static_cast<size_t>(info->RowCount()));
        for (const TQueryField& field : query->Fields()) {
            SCOPED_TRACE(field.Name);
            const bool isKey = field.Name == want.Key;
            EXPECT_EQ(field.Source.TableName, table);
            EXPECT_EQ(field.Source.OriginName, field.Name);
            EXPECT_FALSE(field.Source.DeclaredType.empty());
            EXPECT_EQ(field.Source.PrimaryKey, isKey);
            EXPECT_EQ(field.Source.AutoIncrement, isKey);
            EXPECT_EQ(field.Source.KeyField, isKey);
            EXPECT_EQ(field.Type == TFieldType::AutoIncrement, isKey);
            EXPECT_EQ(field.Source.NotNull, !want.Nullable.contains(field.Name));
            EXPECT_EQ(field.Required, !isKey && !want.Nullable.contains(field.Name));
        }
    }
}

// The class editor's two SELECTs, field by field, before any editor hook.
TEST_F(QueryDatasetTest, ClassFieldsAsTheEditorsSeeThem) {
    auto query = Open("select * from Class");
    const std::map<std::string, TFieldType> types = {
        {"ClassID", TFieldType::AutoIncrement}, {"GradeID", TFieldType::Integer}, {"NO", TFieldType::Integer},
        {"KeyWord", TFieldType::Text},          {"Name", TFieldType::Text},       {"Misc", TFieldType::Text},
        {"Note", TFieldType::Text}};
    for (const auto& [name, type] : types) {
        const TQueryField* field = query->FindField(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->Type, type) << name;
        EXPECT_EQ(field->Size, type == TFieldType::Text ? 20 : 0) << name;
    }
    EXPECT_TRUE(query->FindField("GradeID")->Required);
    EXPECT_FALSE(query->FindField("KeyWord")->Required);

    // A scalar subquery of a column takes that column's declared type and origin (the engine follows it);
    // an expression has none, and its kind comes from the first row: text when that row has NULL there
    // or there is no row. Columns of several tables make the SELECT read-only.
    const std::string detail =
        "select *,(select User.Name from User where User.UserID=Class.MasterID) as Master,"
        "(select count(*) from Mark where Mark.ClassID=Class.ClassID) as Marks,"
        "(select max(Note) from Mark where Mark.ClassID=Class.ClassID) as LastNote from Class";
    auto noRows = Open(detail);
    EXPECT_EQ(noRows->FindField("Master")->Source.DeclaredType, "NVARCHAR(20)");
    EXPECT_EQ(noRows->FindField("Master")->Source.TableName, "User");
    EXPECT_EQ(noRows->FindField("Master")->Type, TFieldType::Text);
    EXPECT_TRUE(noRows->FindField("Marks")->Source.DeclaredType.empty());
    EXPECT_EQ(noRows->FindField("Marks")->Type, TFieldType::Text);
    EXPECT_EQ(noRows->SourceTableName(), "");
    Main().Execute("insert into Class(GradeID,Name) values(10,\"一班\")");
    auto oneRow = Open(detail);
    EXPECT_EQ(oneRow->FindField("Marks")->Type, TFieldType::Integer);
    EXPECT_EQ(oneRow->FindField("LastNote")->Type, TFieldType::Text);  // NULL in the row
    EXPECT_EQ(oneRow->Fetch().Rows.at(0).at(static_cast<size_t>(oneRow->FindField("Marks")->Column)), Int(0));

    // The same column twice, and a join.
    auto twice = Open("select Name, Name, Name from Grade");
    EXPECT_EQ(twice->Fields().at(1).Name, "Name_1");
    EXPECT_EQ(twice->Fields().at(2).Name, "Name_2");
    EXPECT_EQ(Open("select * from Grade")->KeyFields(), "GradeID");
    auto join = Open("select Class.Name, Grade.Name from Class join Grade using (GradeID)");
    EXPECT_EQ(join->SourceTableName(), "");
    EXPECT_FALSE(join->PagesByKey());
}

// Keys found by the engine's metadata and the unique indexes, auto-increment only for the rowid alias.
TEST_F(QueryDatasetTest, KeyDetection) {
    CreateKeyTables();
    struct TCase {
        std::string Sql, Source, Keys, AutoIncrement;
        bool PagesByKey;
    };
    const TCase cases[] = {
        {"select * from Code", "\"Code\"", "Code", "", false},                 // text key: a rowid table's index
        {"select * from Pair", "\"Pair\"", "A;B", "", false},                  // without rowid, two columns
        {"select * from Tagged", "\"Tagged\"", "TagID;Label", "TagID", true},  // rowid alias, unique column
        {"select Label, Slot from Tagged", "\"Tagged\"", "Label", "", false},
        {"select * from Loose", "\"Loose\"", "", "", false},
        {"select * from Down", "\"Down\"", "ID", "", false},  // INTEGER PRIMARY KEY DESC is no rowid alias
        {"select * from Partial", "\"Partial\"", "", "", false},  // a partial unique index is no key
        {"select Class.* from Class join Grade using (GradeID)", "\"Class\"", "ClassID", "ClassID", false},
        {"select * from Class c where c.GradeID > 0 order by c.ClassID desc", "\"Class\"", "ClassID", "ClassID", true},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Sql);
        auto query = Open(each.Sql);
        EXPECT_EQ(query->SourceTableName(), each.Source);
        EXPECT_EQ(query->KeyFields(), each.Keys);
        std::string autoIncrement;
        for (const TQueryField& field : query->Fields())
            if (field.Type == TFieldType::AutoIncrement) autoIncrement += field.Name;
        EXPECT_EQ(autoIncrement, each.AutoIncrement);
        EXPECT_EQ(query->PagesByKey(), each.PagesByKey);
    }
    // The hook may name the key itself.
    auto marked = Open("select * from Tagged", [](const TQueryColumn& column, TQueryField& field) {
        field.InKey = column.Name == "Label";
    });
    EXPECT_EQ(marked->KeyFields(), "Label");
}

// Which SELECTs of Mark are read in key order with a seek per packet, and which by LIMIT and OFFSET.
TEST_F(QueryDatasetTest, PagingByKeyOnlyWhereTheOrderIsTheKeys) {
    const std::pair<const char*, bool> cases[] = {
        {"select * from Mark", true},
        {"select * from Mark order by MarkID desc", true},
        {"select * from Mark where ClassID in (select ClassID from Class order by Name) order by Mark.MarkID", true},
        {"select * from main.Mark m order by m.\"MarkID\" DESC;", true},
        {"select * from [Mark] -- newest first\norder by MarkID desc -- by key", true},
        {"select MarkID as ID, Score from Mark order by ID", true},
        {"select * from Mark order by CreateDate", false},
        {"select * from Mark order by MarkID, CreateDate", false},
        {"select * from Mark order by MarkID collate nocase", false},
        {"select * from Mark order by 1", false},
        {"select * from Mark limit 10", false},
        {"select * from Mark union select * from Mark", false},
        {"select * from (select * from Mark)", false},
        {"select Mark.* from Mark, Class where Mark.ClassID=Class.ClassID", false},
        {"select CategoryID, Score from Mark", false},
    };
    for (const auto& [sql, byKey] : cases) EXPECT_EQ(Open(sql)->PagesByKey(), byKey) << sql;
}

// Julian day numbers read as days and moments through the hook's Date and DateTime fields, and go back
// into the file as the same numbers.
TEST_F(QueryDatasetTest, DateFieldsRoundTrip) {
    const auto dates = [](const TQueryColumn& column, TQueryField& field) {
        if (column.Name == "Term1StartDate" || column.Name == "Term1EndDate") field.Type = TFieldType::Date;
        if (column.Name == "Term2StartDate") field.Type = TFieldType::DateTime;
    };
    auto query = Open("select * from Annual", dates);
    TChangeLog log;
    log.Insert({{"Name", Txt("2022-2023学年")},
                {"Term1StartDate", TQueryValue::Date(TDate(2023, 2, 25))},
                {"Term1EndDate", TQueryValue::Julian(2460000.5 + 0.75)},  // 18:00 of the same day
                {"Term2StartDate", TQueryValue::DateTime(TDate(2024, 3, 1), 13, 45, 30, 250)}});
    TApplyResult applied = query->Apply(log);
    ASSERT_TRUE(applied) << applied.Message;

    EXPECT_EQ(Main().QueryFloat("select Term1StartDate from Annual"), 2460000.5);
    EXPECT_EQ(Main().QueryText("select date(Term1StartDate) || \" \" || datetime(Term2StartDate) from Annual"),
              "2023-02-25 2024-03-01 13:45:30");
    const std::vector<TQueryValue> row = query->Fetch().Rows.at(0);
    const auto value = [&](const char* name) { return row.at(static_cast<size_t>(query->FindField(name)->Column)); };
    EXPECT_EQ(value("Term1StartDate").AsDate(), TDate(2023, 2, 25));
    EXPECT_EQ(value("Term1EndDate"), TQueryValue::Date(TDate(2023, 2, 25)));  // a Date field drops the time
    EXPECT_EQ(value("Term2StartDate").AsDate(), TDate(2024, 3, 1));
    EXPECT_EQ(value("Term2StartDate").MillisecondOfDay(), ((13 * 60 + 45) * 60 + 30) * 1000 + 250);
    EXPECT_EQ(value("Term2StartDate").AsText(), "2024-03-01 13:45:30");
    EXPECT_EQ(value("Term1StartDate").AsText(), "2023-02-25");
    EXPECT_TRUE(value("Term2EndDate").IsNull());
}

// Lenient reading of one value by each field type, as the editors' fields read what the file holds.
TEST(QueryValue, ConversionsOfTheDatasetsFields) {
    struct TCase {
        TQueryValue Value;
        TFieldType Type;
        TQueryValue Read;
    };
    const TCase cases[] = {
        {Txt("12.5"), TFieldType::Float, TQueryValue::Real(12.5)},
        {Txt(" -1.5e3 "), TFieldType::Float, TQueryValue::Real(-1500)},
        {Txt("abc"), TFieldType::Float, TQueryValue::Real(0)},
        {Txt("1.2.3"), TFieldType::Float, TQueryValue::Real(0)},
        {Txt(".5"), TFieldType::Float, TQueryValue::Real(0)},
        {TQueryValue::Real(12.7), TFieldType::Integer, Int(12)},
        {TQueryValue::Real(-12.7), TFieldType::Integer, Int(-12)},
        {Txt("42"), TFieldType::Integer, Int(42)},
        {Txt("abc"), TFieldType::Integer, Int(0)},
        {TQueryValue::Real(12), TFieldType::Text, Txt("12.0")},
        {TQueryValue::Real(0), TFieldType::Text, Txt("0.0")},
        {TQueryValue::Real(0.1), TFieldType::Text, Txt("0.1")},
        {TQueryValue::Real(1.5e-5), TFieldType::Text, Txt("1.5E-5")},
        {TQueryValue::Real(1.2345e16), TFieldType::Text, Txt("1.2345E16")},
        {TQueryValue::Real(123456789012345.0), TFieldType::Text, Txt("123456789012345.0")},
        {TQueryValue::Real(std::numeric_limits<double>::infinity()), TFieldType::Text, Txt("INF")},
        {TQueryValue::Real(-std::numeric_limits<double>::infinity()), TFieldType::Text, Txt("-INF")},
        {TQueryValue::Real(std::numeric_limits<double>::quiet_NaN()), TFieldType::Text, Txt("NAN")},
        {Int(-7), TFieldType::Text, Txt("-7")},
        {TQueryValue::Blob("x"), TFieldType::Text, Txt("")},
        {Int(2), TFieldType::Boolean, Int(1)},
        {Int(0), TFieldType::Boolean, Int(0)},
        {Txt("初一"), TFieldType::Blob, TQueryValue::Blob("初一")},
        {TQueryValue::Real(2460000.5), TFieldType::Date, TQueryValue::Date(TDate(2023, 2, 25))},
        {TQueryValue::Real(2460000.49), TFieldType::Date, TQueryValue::Date(TDate(2023, 2, 24))},
        {TQueryValue(), TFieldType::Integer, TQueryValue()},
        {TQueryValue(), TFieldType::Date, TQueryValue()},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Value.AsText() + " as field type " + std::to_string(static_cast<int>(each.Type)));
        EXPECT_EQ(ValueForField(each.Value, each.Type), each.Read);
    }
}

// Parameters by name and by position; the names are taken from the text, their values kept across a
// new text, and a text that does not prepare is refused when it is set.
TEST_F(QueryDatasetTest, ParametersByNameAndByPosition) {
    const auto names = [](const TQueryDataset& query) {
        std::string list;
        for (const TQueryParam& param : query.Params().Items()) list += param.Name + ";";
        return list;
    };
    const auto rows = [](TQueryDataset& query) {
        query.Close();
        query.Open();
        return query.Fetch().Rows.size();
    };
    TQueryDataset query(*Db);
    query.SetSelectSql("select * from Grade where SchoolSystemID=:System and Visibled=:shown or Name=:System_Name");
    EXPECT_EQ(names(query), "System;shown;System_Name;");
    EXPECT_EQ(rows(query), 0u);  // unassigned parameters are NULL
    query.Params().Set("SYSTEM", Int(2));
    query.Params().Set("Shown", Int(0));
    EXPECT_EQ(rows(query), 6u);  // 一年级 ... 六年级
    query.Params().Set("System_Name", Txt("初一"));
    EXPECT_EQ(rows(query), 7u);
    EXPECT_THROW(query.Params().Set("Other", Int(1)), ESQLite3);

    // A new text keeps the values of the names it still has; OLD_ names are not parameters of a SELECT.
    query.SetSelectSql("select * from Grade where SchoolSystemID=:System and GradeID<>:OLD_GradeID and Name<>:Skip");
    EXPECT_EQ(names(query), "System;Skip;");
    EXPECT_EQ(query.Params().Find("System")->Value, Int(2));
    EXPECT_FALSE(query.Params().Find("Skip")->Value.has_value());
    EXPECT_THROW(query.SetSelectSql("select * from Nowhere where ID=:ID"), ESQLite3);

    // By position: "?" takes the list's parameter at its place, "?N" the N-th.
    query.SetSelectSql("select Name from Grade where SchoolSystemID=? and ViewIndex=? order by GradeID");
    EXPECT_TRUE(query.Params().Empty());
    query.Params().Add("", Int(4));
    query.Params().Add("", Int(2));
    query.Close();
    query.Open();
    EXPECT_EQ(query.Fetch().Rows.at(0).at(0), Txt("高二"));
    // A new text starts a new list: positions have no names to keep values by.
    query.SetSelectSql("select Name from Grade where ViewIndex=?2 and SchoolSystemID=?1");
    EXPECT_TRUE(query.Params().Empty());
    query.Params().Add("", Int(4));
    query.Params().Add("", Int(2));
    query.Open();
    EXPECT_EQ(query.Fetch().Rows.at(0).at(0), Txt("高二"));
    query.Close();
    query.Params().At(1).Value.reset();
    query.Open();
    EXPECT_TRUE(query.Fetch().Rows.empty());
}

// Only one SELECT opens; everything else is refused before it runs.
TEST_F(QueryDatasetTest, OpensOnlyOneSelect) {
    for (const char* sql : {"delete from Grade", "PRAGMA table_info(Grade)", "select * from Grade; delete from Grade",
                            "select * from Nowhere", "", "  ;  "}) {
        TQueryDataset query(*Db);
        query.SetParamCheck(false);
        query.SetSelectSql(sql);
        EXPECT_THROW(query.Open(), ESQLite3) << sql;
        EXPECT_FALSE(query.Active());
        EXPECT_THROW((void)query.Fetch(), ESQLite3);
    }
    EXPECT_EQ(Count("select count(*) from Grade"), 15);
    auto query = Open("select 1 as One, 'x' as X  -- trailing comment");
    EXPECT_EQ(query->Fetch().Rows.at(0).at(0), Int(1));
}

// 450 rows come in packets of 200, 200 and 50, each read by a statement of its own: between two
// packets no statement is open on the writing connection, no read transaction holds a snapshot (a
// full checkpoint by another connection of the file succeeds), and another connection writes.
class QueryDatasetPackets : public QueryDatasetTest, public ::testing::WithParamInterface<int> {};

TEST_P(QueryDatasetPackets, PacketsOf200LeaveNothingOpenBetweenThem) {
    if (GetParam() > 0) Db->OpenReaders(GetParam());
    AddMarks(450);
    TSQLite3DB other((Dir.Path() / "Orvanta.db").string(), 1000, "");
    other.Open();
    for (const char* sql : {"select * from Mark order by MarkID desc", "select * from Mark",
                            "select * from Mark order by CreateDate, MarkID"}) {
        SCOPED_TRACE(sql);
        auto query = Open(sql);
        const int key = query->FindField("MarkID")->Column;
        std::vector<long long> keys;
        std::vector<size_t> sizes;
        TPacketStart start;
        for (int packet = 0; packet < 5; ++packet) {
            TPacket read = query->Fetch(start);
            sizes.push_back(read.Rows.size());
            for (const auto& row : read.Rows) keys.push_back(row.at(static_cast<size_t>(key)).AsInteger());
            EXPECT_EQ(sqlite3_next_stmt(Main().Handle(), nullptr), nullptr);
            EXPECT_FALSE(Main().InTransaction());
            other.Execute("insert into Grade(Name,SchoolSystemID) values(\"新年级\",1)");
            auto checkpoint = other.Query("PRAGMA wal_checkpoint(TRUNCATE)");
            EXPECT_EQ(checkpoint->ReadInteger(0), 0) << "a reader still holds the log after packet " << packet;
            if (read.AtEnd) break;
            start = read.Next;
            EXPECT_EQ(start.AfterKey.has_value(), query->PagesByKey());
        }
        EXPECT_EQ(sizes, (std::vector<size_t>{200, 200, 50}));
        std::vector<long long> whole;
        auto all = Main().Query(sql);
        for (; !all->AtEnd(); all->MoveNext()) whole.push_back(all->Integer("MarkID"));
        EXPECT_EQ(keys, whole) << "the packets are the SELECT's rows in its order";
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutReaders, QueryDatasetPackets, ::testing::Values(0, 2),
                         [](const auto& info) { return info.param == 0 ? "Connection" : "Readers"; });

// Paging by key continues after the last row read, whatever happened before it meanwhile.
TEST_F(QueryDatasetTest, KeyPagingSurvivesRowsRemovedBeforeThePacket) {
    AddMarks(450);
    auto query = Open("select * from Mark order by MarkID");
    ASSERT_TRUE(query->PagesByKey());
    TPacket first = query->Fetch();
    Main().Execute("delete from Mark where MarkID<=10");
    TPacket second = query->Fetch(first.Next);
    EXPECT_EQ(second.Rows.at(0).at(0), Int(201));
    // The same start without its key falls back to the offset, and skips rows.
    EXPECT_EQ(query->Fetch({first.Next.Offset, std::nullopt}).Rows.at(0).at(0), Int(211));
}

// Inserts, updates and deletes of one apply, in one transaction, with the keys the engine gave the new
// rows reported against their provisional keys.
TEST_F(QueryDatasetTest, ApplyWritesInsertsUpdatesAndDeletes) {
    auto query = Open("select * from Grade order by GradeID");
    TChangeLog log;
    const long long first = log.Insert({{"GradeID", Int(-1)}, {"Name", Txt("初四")}, {"SchoolSystemID", Int(3)}});
    const long long dropped = log.Insert({{"Name", Txt("作废")}});
    const long long second = log.Insert({{"Name", Txt("预科")}});
    log.UpdateInserted(second, {{"ViewIndex", Int(9)}, {"Name", Txt("预科班")}});
    log.DeleteInserted(dropped);
    log.Update({{"GradeID", Int(1)}}, {{"Name", Txt("小小班")}, {"Visibled", Int(1)}, {"GradeID", Int(99)}});
    log.Delete({{"GradeID", Int(15)}});
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -3);
    EXPECT_THROW(log.UpdateInserted(dropped, {}), std::out_of_range);
    ASSERT_EQ(log.Count(), 4);

    TApplyResult applied = query->Apply(log);
    ASSERT_TRUE(applied) << applied.Message;
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(applied.InsertedKeys, (std::vector<TInsertedKey>{{-1, 16}, {-3, 17}}));
    EXPECT_EQ(Dump(Main(), "select GradeID,Name,SchoolSystemID,ViewIndex,Visibled from Grade where GradeID in (1,15,16,17)"),
              "1|小小班|1|1|1|\n16|初四|3|0|0|\n17|预科班|0|9|0|\n");
    EXPECT_EQ(Count("select count(*) from Grade"), 16);

    // A table without an auto-increment key reports no key: the row's key is the one the editor gave.
    CreateKeyTables();
    auto codes = Open("select * from Code");
    TChangeLog codeLog;
    codeLog.Insert({{"Code", Txt("A1")}, {"Name", Txt("甲")}});
    TApplyResult codeApplied = codes->Apply(codeLog);
    ASSERT_TRUE(codeApplied) << codeApplied.Message;
    EXPECT_EQ(codeApplied.InsertedKeys, (std::vector<TInsertedKey>{{-1, std::nullopt}}));
    // A key that holds NULL finds its row by IS NULL; blobs keep every byte; without a key, rows are
    // inserted but never looked for.
    const TQueryValue bytes = TQueryValue::Blob(std::string("a\0b", 3));
    auto loose = Open("select * from Loose", [](const TQueryColumn& column, TQueryField& field) {
        field.InKey = column.Name == "Name";
    });
    TChangeLog looseLog;
    looseLog.Insert({{"Data", bytes}});
    ASSERT_TRUE(loose->Apply(looseLog));
    looseLog.Update({{"Name", TQueryValue()}}, {{"Name", Txt("有名")}});
    ASSERT_TRUE(loose->Apply(looseLog));
    EXPECT_EQ(loose->Fetch().Rows.at(0), (std::vector<TQueryValue>{Txt("有名"), bytes}));
    auto keyless = Open("select * from Loose");
    looseLog.Delete({{"Name", Txt("有名")}});
    TApplyResult refused = keyless->Apply(looseLog);
    EXPECT_EQ(refused.Message, "Cannot apply changes: the query has no key fields");
}

// A write-only column is written by inserts and updates that name it, never read by the SELECT; a name
// that is neither a field nor a write-only column is still refused, and so is one the table lacks.
TEST_F(QueryDatasetTest, WriteOnlyColumnsAreWrittenButNeverRead) {
    auto query = Open("select UserID,Username,Name,CreateDate from User order by UserID");
    query->SetWriteOnlyColumns({"Password"});
    EXPECT_EQ(query->FindField("Password"), nullptr);
    ASSERT_NE(query->FindWriteOnlyColumn("PASSWORD"), nullptr);
    EXPECT_EQ(*query->FindWriteOnlyColumn("password"), "Password");

    TChangeLog log;
    log.Insert({{"Username", Txt("wang")},
                {"Name", Txt("王老师")},
                {"CreateDate", TQueryValue::Real(2460000.5)},
                {"password", Txt("first")}});
    TApplyResult inserted = query->Apply(log);
    ASSERT_TRUE(inserted) << inserted.Message;
    const long long id = inserted.InsertedKeys.at(0).Key.value();
    EXPECT_EQ(Main().QueryText("select Password from User where UserID=" + std::to_string(id)), "first");
    EXPECT_EQ(query->Fetch().Rows.at(0).size(), 4u) << "the SELECT still reads its own four columns";

    log.Update({{"UserID", Int(id)}}, {{"Password", Txt("second")}, {"Name", Txt("王明")}});
    TApplyResult updated = query->Apply(log);
    ASSERT_TRUE(updated) << updated.Message;
    EXPECT_EQ(Dump(Main(), "select Name,Password from User where UserID=" + std::to_string(id)),
              "王明|second|\n");

    const struct {
        std::vector<std::string> Columns;
        std::string Message;
    } refused[] = {
        {{}, "Field \"Password\" not found"},
        {{"Passwort"}, "Field \"Password\" not found"},
        {{"Password", "Secret"}, "no such column"},
    };
    for (const auto& [columns, message] : refused) {
        SCOPED_TRACE(message);
        query->SetWriteOnlyColumns(columns);
        TChangeLog refused;
        refused.Update({{"UserID", Int(id)}}, {{"Password", Txt("third")}, {"Secret", Txt("x")}});
        TApplyResult result = query->Apply(refused);
        EXPECT_FALSE(result);
        EXPECT_NE(result.Message.find(message), std::string::npos) << result.Message;
    }
    EXPECT_EQ(Main().QueryText("select Password from User where UserID=" + std::to_string(id)), "second");
}

// An apply that fails anywhere writes nothing, keeps the operator's edits and says why.
TEST_F(QueryDatasetTest, RefusedApplyWritesNothingAndKeepsTheLog) {
    CreateKeyTables();
    Main().Execute("insert into Tagged(Label) values(\"甲\")");
    // Each failing change stands between changes that would succeed.
    const auto amongGradeEdits = [](std::function<void(TChangeLog&)> failing) {
        return [failing](TChangeLog& log) {
            log.Insert({{"Name", Txt("初四")}, {"SchoolSystemID", Int(3)}});
            log.Update({{"GradeID", Int(1)}}, {{"Name", Txt("小小班")}});
            failing(log);
            log.Delete({{"GradeID", Int(2)}});
        };
    };
    struct TCase {
        std::string Name, Sql;
        std::function<void(TChangeLog&)> Edit;
        std::string Message;
    };
    const TCase cases[] = {
        {"not null", "select * from Grade",
         amongGradeEdits([](TChangeLog& log) { log.Insert({{"Name", TQueryValue()}}); }),
         "NOT NULL constraint failed: Grade.Name"},
        {"unique", "select * from Tagged",
         [](TChangeLog& log) {
             log.Insert({{"Label", Txt("乙")}});
             log.Update({{"TagID", Int(1)}, {"Label", Txt("甲")}}, {{"Slot", Int(5)}});
             log.Insert({{"Label", Txt("甲")}});
         },
         "UNIQUE constraint failed: Tagged.Label"},
        {"row gone", "select * from Grade",
         amongGradeEdits([](TChangeLog& log) { log.Delete({{"GradeID", Int(999)}}); }),
         "Record not found or changed by another user"},
        {"unknown field", "select * from Grade",
         amongGradeEdits([](TChangeLog& log) { log.Update({{"GradeID", Int(2)}}, {{"Nope", Int(1)}}); }),
         "Field \"Nope\" not found"},
        {"no key value", "select * from Grade",
         amongGradeEdits([](TChangeLog& log) { log.Update({{"Name", Txt("中班")}}, {{"Visibled", Int(1)}}); }),
         "Key field \"GradeID\" missing from a changed row"},
        {"expression column", "select GradeID, Name || \"!\" as Shout from Grade",
         [](TChangeLog& log) {
             log.Update({{"GradeID", Int(1)}}, {{"GradeID", Int(1)}});
             log.Update({{"GradeID", Int(2)}}, {{"Shout", Txt("!")}});
         },
         "the columns of the query do not all come from one table"},
    };
    const std::string everything = "select * from Grade order by GradeID";
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        auto query = Open(each.Sql);
        const std::string before = Dump(Main(), everything) + Dump(Main(), "select * from Tagged");
        TChangeLog log;
        each.Edit(log);
        const TChangeLog kept = log;
        TApplyResult applied = query->Apply(log);
        EXPECT_FALSE(applied);
        EXPECT_NE(applied.Message.find(each.Message), std::string::npos) << applied.Message;
        EXPECT_TRUE(applied.InsertedKeys.empty());
        EXPECT_EQ(log, kept);
        EXPECT_EQ(Dump(Main(), everything) + Dump(Main(), "select * from Tagged"), before);
        EXPECT_FALSE(Main().InTransaction());
        EXPECT_NE(test::ReadLogFolder(Dir.Path() / "Log").find(each.Message), std::string::npos);
    }
}

// A disk that fills during the apply: nothing of it reaches the file, the edits stay, and once there is
// room the same edits apply.
TEST_F(QueryDatasetTest, FullDiskDuringApplyWritesNothing) {
    auto query = Open("select * from Mark order by MarkID desc");
    AddMarks(20);
    TChangeLog log;
    for (int i = 0; i < 100; ++i)
        log.Insert({{"CategoryID", Int(2)}, {"ClassID", Int(i)}, {"Note", Txt(std::string(200, 'n'))},
                    {"CreateDate", TQueryValue::Date(TDate(2024, 3, 1))}, {"MarkDateTime", TQueryValue::Real(0)}});
    log.Update({{"MarkID", Int(1)}}, {{"Score", TQueryValue::Real(9.5)}});
    log.Delete({{"MarkID", Int(2)}});
    const TChangeLog kept = log;
    const std::string before = Dump(Main(), "select * from Mark order by MarkID");
    // Everything in the main file and the log empty: the commit must append to the log, past the limit.
    Main().Execute("PRAGMA wal_checkpoint(TRUNCATE);");
    {
        test::TFileSizeLimit full(4096);
        TApplyResult applied = query->Apply(log);
        EXPECT_FALSE(applied);
        // "database or disk is full", or "disk I/O error" when the first write of a page already fails
        EXPECT_NE(applied.Message.find("disk"), std::string::npos) << applied.Message;
    }
    EXPECT_EQ(log, kept);
    {
        TSQLite3DB check((Dir.Path() / "Orvanta.db").string(), 1000, "");
        check.Open();
        EXPECT_EQ(Dump(check, "select * from Mark order by MarkID"), before);
        EXPECT_EQ(check.QueryText("PRAGMA integrity_check;"), "ok");
    }
    TApplyResult again = query->Apply(log);
    ASSERT_TRUE(again) << again.Message;
    EXPECT_EQ(Count("select count(*) from Mark"), 20 + 100 - 1);
    EXPECT_EQ(again.InsertedKeys.front().Key, 21);
}

// Another process holding the file's write lock: the apply waits the busy time-out, then fails whole.
TEST_F(QueryDatasetTest, LockedDatabaseFailsTheWholeApply) {
    auto query = Open("select * from Grade");
    TChangeLog log;
    log.Update({{"GradeID", Int(1)}}, {{"Name", Txt("小小班")}});
    const TChangeLog kept = log;
    TSQLite3DB other((Dir.Path() / "Orvanta.db").string(), 1000, "");
    other.Open();
    other.Execute("BEGIN IMMEDIATE");
    TApplyResult applied = query->Apply(log);
    EXPECT_FALSE(applied);
    EXPECT_NE(applied.Message.find("database is locked"), std::string::npos) << applied.Message;
    EXPECT_EQ(log, kept);
    other.Execute("ROLLBACK");
    ASSERT_TRUE(query->Apply(log));
    EXPECT_EQ(Main().QueryText("select Name from Grade where GradeID=1"), "小小班");
}

// A submission of the web service holds the connection lock for its whole transaction; an apply waits
// for it instead of writing into it, and an apply is never nested in a transaction of its own thread.
TEST_F(QueryDatasetTest, ApplyWaitsForTheServicesTransaction) {
    auto query = Open("select * from Grade");
    TChangeLog log;
    log.Insert({{"Name", Txt("初四")}});
    std::promise<void> started, release;
    auto service = std::async(std::launch::async, [&] {
        TLockedTransaction submission(Main(), TTransactionKind::Immediate);
        Main().Execute("insert into Grade(Name) values(\"服务\")");
        started.set_value();
        release.get_future().wait();
        submission.Rollback();
    });
    started.get_future().wait();
    auto apply = std::async(std::launch::async, [&] { return query->Apply(log); });
    EXPECT_EQ(apply.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    release.set_value();
    service.get();
    TApplyResult applied = apply.get();
    ASSERT_TRUE(applied) << applied.Message;
    EXPECT_EQ(Dump(Main(), "select Name from Grade where GradeID>15"), "初四|\n");

    log.Insert({{"Name", Txt("初五")}});
    TLockedTransaction outer(Main(), TTransactionKind::Deferred);
    TApplyResult nested = query->Apply(log);
    EXPECT_FALSE(nested);
    EXPECT_EQ(nested.Message, "Cannot apply changes inside an open transaction");
    EXPECT_EQ(log.Count(), 1);
}

}  // namespace
}  // namespace orvanta
