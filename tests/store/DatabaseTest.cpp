/*
 * Tests the database layer against a real SQLite file, using the sqlite3 shell to check what
 * actually reached the file. It covers the schema and seed rows made by CheckDataTables, and when
 * seed rows are and are not added. It checks that a failing check shows one error box and leaves
 * the file without new tables, and what the field readers give for missing rows and NULLs. The
 * remaining tests cover DoSQL's error text and helpers for quoting, fourteen-digit times and
 * case-blind field lookup.
 */
#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/SilentAbort.h"
#include "tests/support/TestCabinet.h"

#include <array>
#include <cstring>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace borvik;
using borvik::test::TestCabinet;

namespace {

// Asks the sqlite3 shell, an independent reader of the file.
std::string Shell(const std::string& database, const std::string& sql)
{
    // Adding 2>&1 folds the shell's error messages into the answer, so a shell failure shows up as
    // unexpected text in a comparison.
    std::string command = "sqlite3 '" + database + "' \"" + sql + "\" 2>&1";
    // pclose is the deleter, so the pipe is closed when the function returns; a failed popen
    // leaves it null and the loop reads nothing.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 4096> buffer {};
    // fgets reads at most 4095 characters per call, so a longer line arrives in pieces that are
    // appended in order.
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

}  // namespace

TEST(Database, FirstRunMakesTheSchemaAndTheSeedRowsAsTheShellSeesThem)
{
    TestCabinet cabinet;
    // Ordering by rowid lists the stored statements in creation order. DOCUMENT is searched with a
    // trailing space so that DOCUMENT_HISTORY alone cannot satisfy it.
    std::string schema = Shell(Shared().DBName, "select sql from sqlite_master order by rowid");
    // The engine stores each statement with IF NOT EXISTS taken out.
    for (const char* table : {"CATEGORY", "FOLDER", "DOCUMENT ", "DOCUMENT_HISTORY", "WATCHLIST"})
        EXPECT_NE(schema.find(std::string("CREATE TABLE ") + table), std::string::npos) << table;
    EXPECT_NE(schema.find("CREATE UNIQUE INDEX IX_FOLDER_PARENTID_NAME ON FOLDER (PARENT_ID, NAME)"), std::string::npos);
    for (const char* statement : kSchemaStatements) {
        // Index statements are compared from " ON FOLDER" on and table statements from their first
        // bracket, so the differing leading words do not matter.
        std::string body = std::strstr(statement, " ON FOLDER") ? std::strstr(statement, " ON FOLDER") : std::strchr(statement, '(');
        // A column added later stands before the closing bracket.
        body.pop_back();
        EXPECT_NE(schema.find(body), std::string::npos) << statement;
    }

    // The seed makes three folders, 0 to 2, each with parent 0 and its other columns at their
    // defaults; the empty description shows as nothing between bars.
    EXPECT_EQ(Shell(Shared().DBName, "select * from folder order by id"),
              "0|Archive|0||0|0|0\n1|Documents|0||0|0|0\n2|Pictures|0||0|0|0\n");
    // The seed makes a single category, id 0, named General.
    EXPECT_EQ(Shell(Shared().DBName, "select * from category"), "0|General|0|-1\n");
    EXPECT_TRUE(cabinet.Ui().Log().empty());
}

TEST(Database, LaterStartsSendNoSeedAndAFirstRunFlagKeepsTheUsersNames)
{
    TestCabinet cabinet;
    cabinet.Exec("update folder set name='Mine' where id=1");
    cabinet.Exec("delete from folder where id=2");
    // With the first-run flag false nothing is seeded, so the deleted folder 2 stays deleted and
    // two rows remain.
    ASSERT_TRUE(CheckDataTables(cabinet.Conn(), false));
    EXPECT_EQ(GetIntegerField(cabinet.Conn(), "select count(*) from folder"), 2);
    ASSERT_TRUE(CheckDataTables(cabinet.Conn(), true));  // the configuration file was lost, the database kept
    // Even with the flag true, a cabinet that already has folders keeps its renamed folder: the
    // seed overwrites nothing.
    EXPECT_EQ(GetStringField(cabinet.Conn(), "select name from folder where id=1"), "Mine");
    EXPECT_TRUE(cabinet.Ui().Log().empty());
}

TEST(Database, AFailingSchemaStatementStopsTheCheckWithOneBox)
{
    TestCabinet cabinet;
    // 2048 bytes of 'x' are no SQLite header, so the first statement fails with "file is not a
    // database".
    test::WriteTextFile(cabinet.DataLocation() + "bad.db", std::string(2048, 'x'));
    SqliteConnection broken;
    broken.Open(cabinet.DataLocation() + "bad.db");
    EXPECT_FALSE(CheckDataTables(broken, true));
    ASSERT_EQ(cabinet.Ui().Log().size(), 1u);
    EXPECT_EQ(cabinet.Ui().Log()[0], "ShowError(Error checking table|Error checking data: SqliteConnection : file is not a database)");
    // The failed check leaves the file byte for byte as it was.
    EXPECT_EQ(test::ReadTextFile(cabinet.DataLocation() + "bad.db"), std::string(2048, 'x'));
}

// A first start cut off while an earlier build sent the statements one commit
// at a time left a cabinet with its tables and no rows, where nothing can be
// added: the next check gives it the seed rows. A cabinet that holds any
// folder or any document is the user's and gets none.
TEST(Database, ACabinetWithNeitherFoldersNorDocumentsGetsTheSeedRows)
{
    // folders is the folder count expected after the check; 3 means the seed was added.
    struct Case {
        const char* rows;
        int folders;
    } cases[] = {
        {"", 3},
        {"INSERT INTO CATEGORY (ID, NAME) VALUES (0, 'General')", 3},
        {"INSERT INTO DOCUMENT (ID, FOLDER_ID, NAME) VALUES (1, 0, 'kept')", 0},
        {"INSERT INTO FOLDER (ID, NAME, PARENT_ID) VALUES (5, 'Mine', 0)", 1},
    };
    for (const Case& c : cases) {
        TestCabinet cabinet;
        const std::string database = cabinet.DataLocation() + "left.db";
        {
            // This connection goes out of scope at the end of the block, before the check opens
            // its own.
            SqliteConnection left("left");
            left.Open(database);
            for (const char* statement : kSchemaStatements)
                left.ExecuteDirect(statement);
            // An empty rows string means tables only.
            if (*c.rows)
                left.ExecuteDirect(c.rows);
        }
        SqliteConnection next;
        next.Open(database);
        ASSERT_TRUE(CheckDataTables(next, false)) << c.rows;
        EXPECT_EQ(Shell(database, "select count(*) from folder"), std::to_string(c.folders) + "\n") << c.rows;
        // With General already present, a seeded cabinet still holds one category, so the seed's
        // category row does not add a second.
        EXPECT_EQ(Shell(database, "select count(*) from category"), c.folders == 3 ? "1\n" : "0\n") << c.rows;
        EXPECT_TRUE(cabinet.Ui().Log().empty());
    }
}

// The tables and the seed rows are made in one transaction: a statement that
// fails leaves the database as it was, with no table of the check in it.
TEST(Database, AFailingSeedStatementLeavesNoTableBehind)
{
    TestCabinet cabinet;
    const std::string database = cabinet.DataLocation() + "odd.db";
    {
        SqliteConnection odd("odd");
        odd.Open(database);
        odd.ExecuteDirect("CREATE TABLE CATEGORY (ID INT PRIMARY KEY)");  // no NAME: the first seed row fails
    }
    SqliteConnection check;
    check.Open(database);
    // The schema statements run before the seed rows, so the failing insert must also undo the
    // tables made before it.
    EXPECT_FALSE(CheckDataTables(check, true));
    ASSERT_EQ(cabinet.Ui().Log().size(), 1u);
    EXPECT_EQ(cabinet.Ui().Log()[0].rfind("ShowError(Error checking table|Error checking data: ", 0), 0u);
    // Only the table made outside the check remains.
    EXPECT_EQ(Shell(database, "select name from sqlite_master where type='table' order by name"), "CATEGORY\n");
    // The connection is usable afterwards: nothing is left open on it.
    EXPECT_EQ(DoSQL(check, "CREATE TABLE OTHER (X INT)"), "");
    EXPECT_EQ(Shell(database, "select name from sqlite_master where type='table' order by name"), "CATEGORY\nOTHER\n");
}

TEST(Database, DoSQLAnswersTheEngineMessageAndTheNextStatementStillCommits)
{
    TestCabinet cabinet;
    // Id 3 is free, but the name Documents under parent 0 collides with a seeded folder through
    // the unique index. The message carries the connection's name before the engine's text.
    std::string error = DoSQL(cabinet.Conn(), "insert into folder (id, name, parent_id) values (3, 'Documents', 0)");
    EXPECT_EQ(error, "SqliteConnection : UNIQUE constraint failed: FOLDER.PARENT_ID, FOLDER.NAME");
    // A failed DoSQL leaves nothing pending, so the next insert commits and the shell sees it.
    EXPECT_EQ(DoSQL(cabinet.Conn(), "insert into folder (id, name, parent_id) values (3, 'Other', 0)"), "");
    EXPECT_EQ(Shell(Shared().DBName, "select name from folder where id=3"), "Other\n");
}

TEST(Database, ReadersAnswerEmptyValuesForMissingRowsAndNulls)
{
    TestCabinet cabinet;
    // No row gives 0 and a NULL string column gives the empty string; only a malformed query
    // throws.
    EXPECT_EQ(GetIntegerField(cabinet.Conn(), "select folder_id from document where id=99"), 0);
    EXPECT_EQ(GetStringField(cabinet.Conn(), "select description from folder where id=0"), "");
    EXPECT_FALSE(GetBooleanField(cabinet.Conn(), "select link from document where id=99"));
    EXPECT_THROW((void)GetIntegerField(cabinet.Conn(), "select nonsense from nowhere"), SqlError);
}

TEST(Database, NewIdsAreTheLargestPlusOne)
{
    TestCabinet cabinet;
    // coalesce makes an empty table start at 1.
    const std::string next = "select coalesce(max(id),0)+1 from document";
    EXPECT_EQ(GetIntegerField(cabinet.Conn(), next), 1);
    cabinet.Exec("insert into document (id, name) values (3, 'a'), (7, 'b')");
    EXPECT_EQ(GetIntegerField(cabinet.Conn(), next), 8);
    cabinet.Exec("delete from document where id=7");
    // Ids are not remembered: after deleting 7 the largest is 3, so 4 comes back.
    EXPECT_EQ(GetIntegerField(cabinet.Conn(), next), 4);
}

TEST(Database, SafeStringDoublesSingleQuotes)
{
    // Each single quote is doubled on its own, and nothing else is changed.
    EXPECT_EQ(SafeString("O'Brien"), "O''Brien");
    EXPECT_EQ(SafeString("''"), "''''");
    EXPECT_EQ(SafeString("plain"), "plain");
    EXPECT_EQ(SafeString(""), "");
}

TEST(Database, FourteenDigitTimes)
{
    // Text after the fourteen digits is ignored, while a short string, 30 February, month 13, hour
    // 24 or a non-digit throws ConversionError.
    EXPECT_DOUBLE_EQ(DateTimeFromString("20240229063000"), EncodeDateTime(2024, 2, 29, 6, 30, 0));
    EXPECT_DOUBLE_EQ(DateTimeFromString("20240229063000trailing"), EncodeDateTime(2024, 2, 29, 6, 30, 0));
    for (const char* bad : {"", "2024", "20240230000000", "20241301000000", "20240101240000", "2024x101000000"})
        EXPECT_THROW((void)DateTimeFromString(bad), ConversionError) << bad;
    // FormatDateFromString reads the same form and formats it as FormatDateTimeForUser would.
    EXPECT_EQ(FormatDateFromString("20240301000000"), FormatDateTimeForUser(EncodeDateTime(2024, 3, 1, 0, 0, 0)));
}

TEST(Database, FieldByName2IgnoresCaseAndAbortsSilentlyForAMissingColumn)
{
    TestCabinet cabinet;
    cabinet.Exec("insert into document (id, date_changed) values (1, '20240101000000')");
    TKXSQLQuery query(cabinet.Conn(), "select * from document where id=1");
    query.Open();
    // The lookup ignores letter case, so the lower-case name finds the column.
    EXPECT_EQ(query.FieldByName2("date_changed").AsString(), "20240101000000");
    try {
        (void)query.FieldByName2("nope");
        FAIL();
    } catch (const SilentAbort& e) {
        EXPECT_STREQ(e.what(), "Field nope not found in dataset ");
    }
}
