/*
 * Tests the SQLite wrapper: engine errors prefixed with the connection's name, queries that bind
 * named parameters and hold their rows after Open, SqlValue conversions, and failure on a file
 * that is not a database. The last test uses SecondConnection to open the same file and hold a
 * read transaction or the write lock, released at once or after a delay, to show how a write waits
 * for it.
 */
#include "platform/LocalTime.h"
#include "platform/Sqlite.h"
#include "tests/support/SecondConnection.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace borvik;
using namespace std::chrono_literals;

TEST(Sqlite, EngineErrorsCarryTheConnectionName)
{
    test::TempDir dir;
    // A connection made without a name reports itself as "SqliteConnection" in its messages.
    SqliteConnection connection;
    connection.Open(dir / "t.db");
    connection.ExecuteDirect("CREATE TABLE T (ID INT PRIMARY KEY, NAME TEXT)");
    connection.ExecuteDirect("INSERT INTO T VALUES (1, 'a')");
    try {
        // Inserting the same ID again breaks the primary key, so the engine's constraint message
        // is expected.
        connection.ExecuteDirect("INSERT INTO T VALUES (1, 'b')");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(std::string(e.what()), "SqliteConnection : UNIQUE constraint failed: T.ID");
    }
}

TEST(Sqlite, QueryBuffersRowsReadsNullsAndBindsNamedParameters)
{
    test::TempDir dir;
    SqliteConnection connection;
    connection.Open(dir / "t.db");
    connection.ExecuteDirect("CREATE TABLE T (ID INT, NAME TEXT, FLAG INT)");
    // The doubled quote in 'O''Brien' is SQL's escape, so the stored name is O'Brien.
    connection.ExecuteDirect("INSERT INTO T VALUES (1, NULL, 1), (2, 'O''Brien', 0), (3, 'x', NULL)");

    SqliteQuery query(connection, "select * from t where id >= :id order by id");
    // The parameter is named without the colon that marks it in the SQL text.
    query.SetParam("id", 2);
    query.Open();
    // Only the rows with ID 2 and 3 match.
    ASSERT_EQ(query.RecordCount(), 2u);
    EXPECT_EQ(query.FieldName(1), "NAME");
    EXPECT_EQ(query.FieldByName("NAME").AsString(), "O'Brien");
    // FLAG holds 0 on this row, which reads as false.
    EXPECT_FALSE(query.Field(2).AsBoolean());
    // A write while the rows are held does not disturb them.
    connection.ExecuteDirect("DELETE FROM T");
    // Next still reaches row 3 after the delete, because the rows were taken at Open.
    query.Next();
    EXPECT_TRUE(query.Field(2).IsNull());
    EXPECT_EQ(query.Field(0).AsInteger(), 3);
    query.Next();
    // Stepping past the last held row sets Eof.
    EXPECT_TRUE(query.Eof());
}

TEST(Sqlite, ValuesThatCannotBeReadAsAskedRaise)
{
    EXPECT_THROW(SqlValue("abc").AsInteger(), ConversionError);
    // 2^40 does not fit the result AsInteger returns, so it raises instead of yielding a wrong
    // number.
    EXPECT_THROW(SqlValue(std::int64_t {1} << 40).AsInteger(), ConversionError);
    EXPECT_EQ(SqlValue("-20").AsInteger(), -20);
    // A null value reads as an empty string.
    EXPECT_EQ(SqlValue().AsString(), "");
    EXPECT_EQ(SqlValue(3).AsString(), "3");
}

TEST(Sqlite, AFileThatIsNotADatabaseFailsOnFirstUse)
{
    test::TempDir dir;
    test::WriteTextFile(dir / "bad.db", std::string(4096, 'z'));
    SqliteConnection connection;
    // Open succeeds; the file is first found not to be a database when the statement below runs.
    connection.Open(dir / "bad.db");
    try {
        connection.ExecuteDirect("CREATE TABLE IF NOT EXISTS T (ID INT)");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(std::string(e.what()), "SqliteConnection : file is not a database");
    }
}

// Another program holds the database for a moment (a read transaction, as a
// backup tool's, or the write lock, as a database browser's): a write waits
// for it rather than failing. Held beyond the wait, the write fails with the
// engine's message and changes nothing; once let go, it goes through.
TEST(Sqlite, AWriteWaitsForAnotherProgramThatHoldsTheFileForAMoment)
{
    test::TempDir dir;
    SqliteConnection connection;
    connection.Open(dir / "t.db");
    connection.ExecuteDirect("CREATE TABLE T (ID INT)");
    int next = 1;
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write lock" : "read transaction");
        test::SecondConnection other(dir / "t.db");
        write ? other.HoldWrite() : other.HoldRead();
        // The hold is released after 300 ms, within the wait, so the insert goes through.
        other.ReleaseAfter(300ms);
        EXPECT_NO_THROW(connection.ExecuteDirect("INSERT INTO T VALUES (" + std::to_string(next++) + ")"));

        // This hold has no release scheduled, so the insert must fail with the engine's locked
        // message.
        write ? other.HoldWrite() : other.HoldRead();
        try {
            connection.ExecuteDirect("INSERT INTO T VALUES (99)");
            ADD_FAILURE() << "the write went through while the file was held";
        } catch (const SqlError& e) {
            EXPECT_EQ(std::string(e.what()), "SqliteConnection : database is locked");
        }
        other.Release();
        // Once the hold is released, the write succeeds again.
        connection.ExecuteDirect("INSERT INTO T VALUES (" + std::to_string(next++) + ")");
    }
    SqliteQuery query(connection, "select group_concat(id) from t");
    query.Open();
    // Each pass stores two rows numbered in turn, giving 1 to 4; the 99 rows never land.
    EXPECT_EQ(query.Field(0).AsString(), "1,2,3,4");
}
