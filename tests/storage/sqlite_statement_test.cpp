// Prepared statements attached to a connection.
#include <sqlcipher/sqlite3.h>
#include <gtest/gtest.h>

#include "storage/sqlite_db.h"
#include "test_support.h"

namespace orvanta {
namespace {

// Opens a temporary database on a default-constructed TSQLite3DB that is named afterwards, and
// adds a Grade table with one row of values and one row of NULLs. The tests drive
// TSQLite3Statement through its life: attached to a connection, prepared, bound, stepped, reset,
// and unprepared when the connection closes. They also check the exact error texts for calls made
// out of order.
class SqliteStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        Db.SetDatabaseName((Dir / "s.db").string());
        Db.Open();
        Db.Execute("Create Table Grade ([ID] INTEGER PRIMARY KEY, [Name] VARCHAR(20), [Score] REAL, [Data] BLOB)");
        Db.Execute("Insert Into Grade Values (1, '一年级', 1.5, x'0102')");
        Db.Execute("Insert Into Grade Values (2, NULL, NULL, NULL)");
    }
    test::TTempDir Dir;
    TSQLite3DB Db;
};

TEST_F(SqliteStatementTest, StepsRowsAndCopiesValues) {
    TSQLite3Statement statement(&Db, "Select ID, Name, Score, Data From Grade Where ID >= ?1 Order By ID");
    statement.Prepare();
    EXPECT_EQ(statement.ParamCount(), 1);
    // ParamName returns the parameter as it is written in the SQL.
    EXPECT_EQ(statement.ParamName(1), "?1");
    statement.BindInt64(1, 1);
    EXPECT_EQ(statement.ColumnCount(), 4);
    EXPECT_EQ(statement.ColumnDeclaredType(1), "VARCHAR(20)");
    EXPECT_EQ(statement.ColumnTableName(1), "Grade");
    EXPECT_EQ(statement.ColumnOriginName(2), "Score");
    // SourceTableName returns the table name in double quotes, unlike ColumnTableName.
    EXPECT_EQ(statement.SourceTableName(), "\"Grade\"");

    ASSERT_EQ(statement.Step(), SQLITE_ROW);
    // ColumnValue returns a value that carries its kind, read from the row the last Step stopped
    // on.
    EXPECT_EQ(statement.ColumnValue(0).Kind, TColumnKind::Integer);
    EXPECT_EQ(statement.ColumnValue(1).Bytes, "一年级");
    EXPECT_EQ(statement.ColumnValue(2).Real, 1.5);
    // A blob comes back as its raw bytes in Bytes.
    EXPECT_EQ(statement.ColumnValue(3).Bytes, std::string("\x01\x02"));
    ASSERT_EQ(statement.Step(), SQLITE_ROW);
    // The NULL name of the second row gives the Null kind.
    EXPECT_EQ(statement.ColumnValue(1).Kind, TColumnKind::Null);
    EXPECT_EQ(statement.Step(), SQLITE_DONE);

    statement.Reset();
    // Reset rewinds the statement and keeps ID >= 1 bound, so the first row comes back again with
    // ID 1.
    EXPECT_EQ(statement.Step(), SQLITE_ROW) << "reset keeps the bindings";
    EXPECT_EQ(statement.ColumnInt(0), 1);

    TSQLite3Statement expression(&Db, "Select ID, 1 From Grade");
    expression.Prepare();
    // The literal column has no source table, so SourceTableName is empty.
    EXPECT_EQ(expression.SourceTableName(), "") << "a column from no table";
}

TEST_F(SqliteStatementTest, LifecycleErrorsAndDisconnect) {
    TSQLite3Statement statement;
    struct Case {
        std::function<void()> Run;
        std::string Message;
    };
    // A statement with no connection and no SQL fails each of these calls with its own text.
    const Case unprepared[] = {
        {[&] { statement.Prepare(); }, "Missing dabatase"},
        {[&] { (void)statement.Step(); }, "Cannot perform this operation on a closed statement"},
        {[&] { statement.ColumnCount(); }, "Cannot perform this operation on a closed statement"},
    };
    for (const auto& testCase : unprepared) {
        try {
            testCase.Run();
            ADD_FAILURE() << testCase.Message;
        } catch (const ESQLite3& error) {
            EXPECT_EQ(std::string(error.what()), testCase.Message);
        }
    }
    statement.SetConnection(&Db);
    // SQL made only of blanks is refused at Prepare with its own message, which differs from the
    // texts that Execute and Query give in the table tests.
    statement.SetSQL("  ");
    try {
        statement.Prepare();
        ADD_FAILURE();
    } catch (const ESQLite3& error) {
        EXPECT_STREQ(error.what(), "Empty SQL Statement");
    }
    statement.SetSQL("Insert Into Grade (ID, Name) Values (3, 'x')");
    int unprepared_notices = 0;
    // Counts the unprepare notices, so the test can show that closing the connection sends exactly
    // one.
    statement.AfterUnprepare = [&](TSQLite3Statement&) { ++unprepared_notices; };
    statement.Prepare();
    try {
        // The SQL of a prepared statement cannot be changed.
        statement.SetSQL("Select 1");
        ADD_FAILURE();
    } catch (const ESQLite3& error) {
        EXPECT_STREQ(error.what(), "Cannot perform this operation on an open statement");
    }
    EXPECT_EQ(statement.ExecuteOnce(), SQLITE_DONE);
    // The second run reaches the engine again, and inserting ID 3 a second time breaks the primary
    // key.
    EXPECT_THROW((void)statement.ExecuteOnce(), ESQLite3) << "the second insert breaks the key";

    Db.Close();
    // Closing the connection unprepares the statements attached to it.
    EXPECT_FALSE(statement.Prepared());
    EXPECT_EQ(unprepared_notices, 1);
    statement.Prepare();  // connects the connection again
    // Prepare reopens the closed connection.
    EXPECT_TRUE(Db.Connected());
}

// A return value of 1 means the engine was built for serialized threading.
TEST(SqliteEngine, RunsSerialized) { EXPECT_EQ(sqlite3_threadsafe(), 1); }

}  // namespace
}  // namespace orvanta
