// Reading rules of result tables: column kinds, conversions, getter errors and scalar queries.
#include <gtest/gtest.h>

#include "storage/sqlite_db.h"
#include "test_support.h"

namespace orvanta {
namespace {

// Creates a Kinds table with one column for each declared type, and two rows: the first fully set,
// the second mostly NULL with a zero-length blob. Db.Query returns a table whose cursor starts on
// the first row and moves with MoveNext and Rewind. The tests pin how each column's kind comes
// from its declared type, or from the first row's storage class when there is none. They also pin
// how each Read getter converts or refuses a cell, and the error texts for bad getters, empty
// results, failed statements, a closed connection and bad open calls.
class SqliteTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        Db.SetDatabaseName((Dir / "table.db").string());
        Db.Open();
        Db.Execute(
            "Create Table Kinds ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Flag] BOOLEAN, [Score] REAL, "
            "[Amount] NUMERIC, [Ratio] FLOAT, [Weight] DOUBLE, [Name] VARCHAR(20), [Title] NVARCHAR(20), "
            "[Note] TEXT, [Small] INT, [Data] BLOB);");
        Db.Execute(
            "Insert Into Kinds (Flag, Score, Amount, Ratio, Weight, Name, Title, Note, Small, Data) "
            "Values (1, 12.7, 8.5, 9.0, -12.7, \"张三\", \"Title\", \"note\", 42, x'00ff41');");
        // The second row leaves Amount through Small NULL, and x'' is an empty blob.
        Db.Execute("Insert Into Kinds (Flag, Score, Data) Values (0, NULL, x'');");
    }
    test::TTempDir Dir;
    TSQLite3DB Db;
};

TEST_F(SqliteTableTest, DeclaredTypesFixTheColumnKinds) {
    auto table = Db.Query("Select * From Kinds Order By ID");
    ASSERT_EQ(table->RowCount(), 2);
    ASSERT_EQ(table->ColumnCount(), 11);
    // INTEGER and BOOLEAN map to Integer. REAL, NUMERIC, FLOAT and DOUBLE map to Float. VARCHAR,
    // NVARCHAR and TEXT map to Text, and so does INT. BLOB maps to Blob.
    const TColumnKind expected[] = {TColumnKind::Integer, TColumnKind::Integer, TColumnKind::Float,
                                    TColumnKind::Float,   TColumnKind::Float,   TColumnKind::Float,
                                    TColumnKind::Text,    TColumnKind::Text,    TColumnKind::Text,
                                    TColumnKind::Text,    TColumnKind::Blob};
    for (int column = 0; column < 11; ++column) {
        EXPECT_EQ(table->ColumnKind(column), expected[column]) << table->ColumnNames()[column];
    }
    // ColumnNames reports names in upper case.
    EXPECT_EQ(table->ColumnNames()[6], "NAME");
}

TEST_F(SqliteTableTest, ConversionsOfTheFirstRow) {
    auto table = Db.Query("Select * From Kinds Order By ID");
    // ReadInteger drops the fraction toward zero: 12.7 gives 12 and -12.7 gives -12.
    EXPECT_EQ(table->ReadInteger(table->ColumnIndex("Score")), 12);
    EXPECT_EQ(table->ReadInteger(table->ColumnIndex("Weight")), -12);
    EXPECT_THROW(table->ReadFloat(table->ColumnIndex("Small")), ESQLite3) << "INT is a text column";
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Score")), "12.7");
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Amount")), "8.5");
    // A float with no fraction prints without decimals, so 9.0 reads as 9.
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Ratio")), "9");
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Weight")), "-12.7");
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Flag")), "1");
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Name")), "张三");
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Small")), "42");
    // The blob holds a zero byte, so the expected string is built with an explicit length of 3.
    EXPECT_EQ(table->ReadBlobText(table->ColumnIndex("Data")), std::string("\0\xff" "A", 3));
    // The lower-case names name and id still match, so lookup by name ignores case.
    EXPECT_EQ(table->Text("name"), "张三");
    EXPECT_EQ(table->Integer("id"), 1);
}

TEST_F(SqliteTableTest, NullCellsAndEmptyBlobs) {
    auto table = Db.Query("Select * From Kinds Order By ID");
    // Moves to the second row, where most cells are NULL.
    ASSERT_TRUE(table->MoveNext());
    EXPECT_TRUE(table->IsNull(table->ColumnIndex("Score")));
    EXPECT_EQ(table->ReadInteger(table->ColumnIndex("Score")), 0);
    EXPECT_EQ(table->ReadFloat(table->ColumnIndex("Score")), 0.0);
    EXPECT_EQ(table->ReadTextOrEmpty(table->ColumnIndex("Score")), "");
    // The same NULL reads as an empty string from ReadTextOrEmpty but as 0 from ReadText, because
    // Score is a numeric column.
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Score")), "0") << "ReadText reads a numeric null as 0";
    // A NULL in a text column reads as empty text.
    EXPECT_EQ(table->ReadText(table->ColumnIndex("Name")), "");
    EXPECT_EQ(table->ReadBlob(table->ColumnIndex("Data")), nullptr) << "a zero-length blob is a null cell";
    EXPECT_EQ(table->ReadBlobText(table->ColumnIndex("Data")), "");
    // ReadInteger on the text column Name throws for a set value, as GetterErrors shows, but
    // returns 0 for a NULL one.
    EXPECT_EQ(table->ReadInteger(table->ColumnIndex("Name")), 0) << "a null cell reads as 0 in any column";
}

TEST_F(SqliteTableTest, ColumnsWithoutDeclaredTypeTakeTheFirstRowsStorageClass) {
    // Without declared types, each kind follows the first row's value. 1.5 * 2 is stored as the
    // float 3.0, which ReadText prints as 3.
    auto table = Db.Query("Select count(*), 1.5 * 2, 'x' || Name, max(ID) From Kinds Where ID = 1");
    EXPECT_EQ(table->ColumnKind(0), TColumnKind::Integer);
    EXPECT_EQ(table->ColumnKind(1), TColumnKind::Float);
    EXPECT_EQ(table->ColumnKind(2), TColumnKind::Text);
    EXPECT_EQ(table->ColumnKind(3), TColumnKind::Integer);
    EXPECT_EQ(table->ReadInteger(0), 1);
    EXPECT_EQ(table->ReadText(1), "3");

    // An aggregate over no rows still returns one row holding NULL. With no declared type and a
    // NULL value, the kind is Null, and each getter returns its empty value.
    auto empty = Db.Query("Select max(Score) From Kinds Where ID > 100");
    ASSERT_EQ(empty->RowCount(), 1);
    EXPECT_EQ(empty->ColumnKind(0), TColumnKind::Null);
    EXPECT_EQ(empty->ReadText(0), "");
    EXPECT_EQ(empty->ReadInteger(0), 0);
    EXPECT_EQ(empty->ReadFloat(0), 0.0);
}

TEST_F(SqliteTableTest, GetterErrors) {
    auto table = Db.Query("Select * From Kinds Order By ID");
    struct Case {
        std::function<void()> Read;
        std::string Message;
    };
    // These errors come from the table, not the engine, so ErrorCode stays 0. ReadFloat on a blob
    // uses the same text as ReadInteger.
    const Case cases[] = {
        {[&] { table->ReadInteger(table->ColumnIndex("Name")); }, "Not an integer or numeric field"},
        {[&] { table->ReadFloat(table->ColumnIndex("Data")); }, "Not an integer or numeric field"},
        {[&] { table->ReadBlob(table->ColumnIndex("Name")); }, "Not a Blob field"},
        {[&] { table->ColumnIndex("Missing"); }, "Field not found in dataset: Missing"},
    };
    for (const auto& testCase : cases) {
        try {
            testCase.Read();
            ADD_FAILURE() << "no error for " << testCase.Message;
        } catch (const ESQLite3& error) {
            EXPECT_STREQ(error.what(), testCase.Message.c_str());
            EXPECT_EQ(error.ErrorCode, 0);
        }
    }
    // From the first row, the first MoveNext reaches the second row. The second MoveNext reaches
    // the end and still returns true. Only a move made from the end returns false.
    EXPECT_TRUE(table->MoveNext());
    EXPECT_TRUE(table->MoveNext());
    EXPECT_TRUE(table->AtEnd());
    EXPECT_FALSE(table->MoveNext());
    try {
        table->ReadText(0);
        ADD_FAILURE();
    } catch (const ESQLite3& error) {
        EXPECT_STREQ(error.what(), "Table is at End of File");
    }
    // On a table with rows, Rewind returns true and puts the cursor back on the first row.
    EXPECT_TRUE(table->Rewind());
    EXPECT_EQ(table->ReadInteger(0), 1);
}

TEST_F(SqliteTableTest, EmptyResultsAndScalarQueries) {
    auto table = Db.Query("Select * From Kinds Where ID > 100");
    EXPECT_EQ(table->RowCount(), 0);
    EXPECT_TRUE(table->AtEnd());
    // A table with no rows starts at the end, and Rewind returns false.
    EXPECT_FALSE(table->Rewind());
    try {
        table->ColumnIndex("Name");
        ADD_FAILURE();
    } catch (const ESQLite3& error) {
        // A name lookup on an empty result gives this text, not the missing-field text.
        EXPECT_STREQ(error.what(), "Field Name Not found. Empty dataset");
    }
    // Scalar queries that find no row return 0, 0.0 or empty text instead of throwing.
    EXPECT_EQ(Db.QueryInt64("Select ID From Kinds Where ID > 100"), 0);
    EXPECT_EQ(Db.QueryFloat("Select Score From Kinds Where ID > 100"), 0.0);
    EXPECT_EQ(Db.QueryText("Select Name From Kinds Where ID > 100"), "");
    EXPECT_EQ(Db.QueryText("Select Name From Kinds Where ID = 2"), "") << "NULL reads as empty text";
    EXPECT_EQ(Db.QueryInt64("Select count(*) From Kinds"), 2);
    EXPECT_DOUBLE_EQ(Db.QueryFloat("Select Score From Kinds Where ID = 1"), 12.7);
    EXPECT_EQ(Db.QueryTextLocked("Select Name From Kinds Where ID = 1"), "张三");
}

TEST_F(SqliteTableTest, StatementErrorTexts) {
    struct Case {
        std::function<void()> Run;
        std::string Message;
    };
    // Empty and blank SQL fail at prepare with No message, from Execute and Query alike. A syntax
    // error carries the engine's text. Errors raised while stepping are shown as the code and the
    // engine text: 1 for the missing table, and 19 for the duplicate ID 1.
    const Case cases[] = {
        {[&] { Db.Execute(""); }, "Could not prepare SQL statement \"\" : No message"},
        {[&] { Db.Query("   "); }, "Could not prepare SQL statement \"   \" : No message"},
        {[&] { Db.Query("Selec 1"); }, "Error prepare SQL statement \"Selec 1\" : near \"Selec\": syntax error"},
        {[&] { Db.Execute("Insert Into Nowhere Values (1)"); }, "SQLite3 Error 1 - no such table: Nowhere"},
        {[&] { Db.Execute("Insert Into Kinds (ID) Values (1)"); },
         "SQLite3 Error 19 - UNIQUE constraint failed: Kinds.ID"},
    };
    for (const auto& testCase : cases) {
        try {
            testCase.Run();
            ADD_FAILURE() << "no error for " << testCase.Message;
        } catch (const ESQLite3& error) {
            EXPECT_EQ(std::string(error.what()), testCase.Message);
        }
    }
}

TEST_F(SqliteTableTest, BoundParameters) {
    // The values are bound, so the quotes inside the name are stored as they are. A default
    // TSqlParam binds NULL, which IsNull(3) confirms below.
    Db.Execute("Insert Into Kinds (Flag, Score, Name, Note) Values (?, ?, ?, ?)",
               {TSqlParam(1LL), TSqlParam(2.25), TSqlParam(std::string("李\"四'")), TSqlParam()});
    // A plain string in the parameter list binds to ?1.
    auto table = Db.Query("Select Flag, Score, Name, Note From Kinds Where Name = ?1", {std::string("李\"四'")});
    ASSERT_EQ(table->RowCount(), 1);
    EXPECT_EQ(table->ReadInteger(0), 1);
    EXPECT_EQ(table->ReadText(1), "2.25");
    EXPECT_TRUE(table->IsNull(3));
}

TEST_F(SqliteTableTest, ClosedConnectionIsRefused) {
    Db.Close();
    // Every one of these calls on a closed connection throws the same text.
    const std::function<void()> operations[] = {
        [&] { Db.Execute("Select 1"); },       [&] { Db.Query("Select 1"); },
        [&] { Db.BeginTransaction(); },        [&] { Db.JournalMode(); },
        [&] { Db.ChangedRows(); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE();
        } catch (const ESQLite3& error) {
            EXPECT_STREQ(error.what(), "Cannot perform this operation on a closed database");
        }
    }
}

TEST(SqliteConnection, NamesAndOpenErrors) {
    test::TTempDir dir;
    TSQLite3DB blank("   ", 0, "");
    try {
        // A name made only of blanks is refused at Open with an ESQLite3.
        blank.Open();
        ADD_FAILURE();
    } catch (const ESQLite3& error) {
        EXPECT_STREQ(error.what(), "Invalid DatabaseName");
    }
    EXPECT_FALSE(blank.Connected());

    TSQLite3DB missingFolder((dir / "no/such/folder.db").string(), 0, "");
    try {
        // A missing folder throws an EFileError instead of an ESQLite3, and its message carries
        // the full path.
        missingFolder.Open();
        ADD_FAILURE();
    } catch (const EFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + (dir / "no/such/folder.db").string());
    }
    EXPECT_FALSE(missingFolder.Connected());

    TSQLite3DB db((dir / "a.db").string(), 500, "");
    db.Open();
    // The busy timeout given to the constructor is the one the connection uses.
    EXPECT_EQ(db.BusyTimeout(), 500);
    try {
        // A connection cannot be renamed while it is open.
        db.SetDatabaseName("other.db");
        ADD_FAILURE();
    } catch (const ESQLite3& error) {
        EXPECT_STREQ(error.what(), "Cannot perform this operation on an open database");
    }
    EXPECT_EQ(TSQLite3DB::SQLiteVersion(), "3.15.2");
}

}  // namespace
}  // namespace orvanta
