#include "platform/LocalTime.h"
#include "platform/Sqlite.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace borvik;

TEST(Sqlite, EngineErrorsCarryTheConnectionName)
{
    test::TempDir dir;
    SqliteConnection connection;
    connection.Open(dir / "t.db");
    connection.ExecuteDirect("CREATE TABLE T (ID INT PRIMARY KEY, NAME TEXT)");
    connection.ExecuteDirect("INSERT INTO T VALUES (1, 'a')");
    try {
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
    connection.ExecuteDirect("INSERT INTO T VALUES (1, NULL, 1), (2, 'O''Brien', 0), (3, 'x', NULL)");

    SqliteQuery query(connection, "select * from t where id >= :id order by id");
    query.SetParam("id", 2);
    query.Open();
    ASSERT_EQ(query.RecordCount(), 2u);
    EXPECT_EQ(query.FieldName(1), "NAME");
    EXPECT_EQ(query.FieldByName("NAME").AsString(), "O'Brien");
    EXPECT_FALSE(query.Field(2).AsBoolean());
    // A write while the rows are held does not disturb them.
    connection.ExecuteDirect("DELETE FROM T");
    query.Next();
    EXPECT_TRUE(query.Field(2).IsNull());
    EXPECT_EQ(query.Field(0).AsInteger(), 3);
    query.Next();
    EXPECT_TRUE(query.Eof());
}

TEST(Sqlite, ValuesThatCannotBeReadAsAskedRaise)
{
    EXPECT_THROW(SqlValue("abc").AsInteger(), ConversionError);
    EXPECT_THROW(SqlValue(std::int64_t {1} << 40).AsInteger(), ConversionError);
    EXPECT_EQ(SqlValue("-20").AsInteger(), -20);
    EXPECT_EQ(SqlValue().AsString(), "");
    EXPECT_EQ(SqlValue(3).AsString(), "3");
}

TEST(Sqlite, AFileThatIsNotADatabaseFailsOnFirstUse)
{
    test::TempDir dir;
    test::WriteTextFile(dir / "bad.db", std::string(4096, 'z'));
    SqliteConnection connection;
    connection.Open(dir / "bad.db");
    try {
        connection.ExecuteDirect("CREATE TABLE IF NOT EXISTS T (ID INT)");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(std::string(e.what()), "SqliteConnection : file is not a database");
    }
}
