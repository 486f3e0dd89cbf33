/*
 * Prepares and reads the cabinet's SQLite database. CheckDataTables runs the schema statements,
 * AddMissingColumns and, when wanted, the seed rows inside one BEGIN IMMEDIATE transaction. Each
 * statement goes through CheckTable, whose failures pass through TableCheckFailed to the error box
 * and the caller's Failure text. DoSQL and the Get…Field readers run single statements on the same
 * connection. SafeString quotes text for statements composed elsewhere, DateTimeFromString reads
 * stored 14-digit times, and FieldIndex2 finds a field by name whatever its ASCII letter case.
 */
#include "store/Database.h"

#include "store/AddedColumns.h"
#include "store/SharedState.h"
#include "store/SilentAbort.h"
#include "store/UserInterface.h"

#include <cctype>
#include <optional>

namespace borvik {

// Every statement is IF NOT EXISTS, so sending them at each start leaves existing tables, their
// index and their rows alone.
const char* const kSchemaStatements[8] = {
    "CREATE TABLE IF NOT EXISTS CATEGORY ( ID INT PRIMARY KEY,  NAME TEXT UNIQUE,  PARENT_ID INT DEFAULT 0,  COLOR INT DEFAULT -1  )",
    "CREATE TABLE IF NOT EXISTS FOLDER ( ID INT PRIMARY KEY,  NAME TEXT,  PARENT_ID INT DEFAULT 0,  DESCRIPTION TEXT,  ENCRYPT INT DEFAULT 0,  COMPRESS INT DEFAULT 0,  HISTORY INT DEFAULT 0 )",
    "CREATE UNIQUE INDEX IF NOT EXISTS IX_FOLDER_PARENTID_NAME ON FOLDER (PARENT_ID, NAME)",
    "CREATE TABLE IF NOT EXISTS DOCUMENT ( ID INT PRIMARY KEY,  FOLDER_ID INT NOT NULL DEFAULT 0,  NAME TEXT,  ORIGINAL_NAME TEXT,  DESCRIPTION TEXT,  TYPE TEXT,  DATE_ADDED TEXT,  DATE_CHANGED TEXT,  CATEGORY INT DEFAULT 0,  ENCRYPTED INT DEFAULT 0,  COMPRESSED INT DEFAULT 0,  HISTORY INT DEFAULT 0,  LINK INT DEFAULT 0 )",
    "CREATE TABLE IF NOT EXISTS DOCUMENT_HISTORY ( ID INT PRIMARY KEY,  DOC_ID INT NOT NULL DEFAULT 0,  VERSION_ID INT NOT NULL DEFAULT 0,  NAME TEXT,  DESCRIPTION TEXT,  TYPE TEXT,  DATE_CHANGED TEXT,  CATEGORY INT DEFAULT 0,  ENCRYPTED INT DEFAULT 0,  COMPRESSED INT DEFAULT 0 )",
    "CREATE TABLE IF NOT EXISTS WATCHLIST ( FILE_ID INT NOT NULL DEFAULT 0,  FILE_NAME TEXT,  ORIG_TS TEXT,  OPEN_TS TEXT,  LINK INT DEFAULT 0 )",
    // Working copies as they were made (WorkingCopyRecords.h); a cabinet made before it gets it at its next start.
    "CREATE TABLE IF NOT EXISTS WORKING_COPY ( FILE_NAME TEXT PRIMARY KEY,  FILE_STATE TEXT )",
    // Working copies whose question was answered (AnsweredCopies.h).
    "CREATE TABLE IF NOT EXISTS ANSWERED_COPY ( FILE_NAME TEXT PRIMARY KEY,  FILE_ID INT NOT NULL DEFAULT 0,  FILE_STATE TEXT,  RUN TEXT )",
};

// INSERT OR IGNORE skips a row whose ID or unique name is already taken, so seeding a cabinet that
// holds some of these rows still succeeds.
const char* const kSeedStatements[4] = {
    "INSERT OR IGNORE INTO CATEGORY (ID, NAME) VALUES (0, 'General')",
    "INSERT OR IGNORE INTO FOLDER (ID, NAME) VALUES (0, 'Archive')",
    "INSERT OR IGNORE INTO FOLDER (ID, NAME, PARENT_ID) VALUES (1, 'Documents', 0)",
    "INSERT OR IGNORE INTO FOLDER (ID, NAME, PARENT_ID) VALUES (2, 'Pictures', 0)",
};

namespace {

// Sends the statements in array order and stops at the first failure; later statements are not
// sent, and Failure holds the failing one's message.
template <std::size_t N>
bool CheckEach(SqliteConnection& Conn, const char* const (&statements)[N], std::string* Failure)
{
    for (const char* statement : statements)
        if (!CheckTable(Conn, statement, Failure))
            return false;
    return true;
}

// The seed rows go to a new cabinet, and to one that holds neither a folder nor
// a document: a first start cut off while an earlier build made its rows one by
// one left it so. Nothing, after the box, when the question itself fails.
std::optional<bool> SeedWanted(SqliteConnection& Conn, bool First_Time, std::string* Failure)
{
    // A first start is seeded without asking the database.
    if (First_Time)
        return true;
    try {
        // True when FOLDER or DOCUMENT has any row, so seeding is wanted only when both are empty;
        // a cabinet holding only categories is still seeded.
        return !GetBooleanField(Conn, "select exists (select 1 from FOLDER) or exists (select 1 from DOCUMENT)");
    } catch (const std::exception& e) {
        (void)TableCheckFailed(e, Failure);
        return std::nullopt;
    }
}

}  // namespace

bool CheckDataTables(SqliteConnection& Conn, bool First_Time, std::string* Failure)
{
    // The tables and the seed rows in one transaction: a start cut off at any
    // moment leaves the cabinet as it was or whole, never a tree without folders.
    if (!CheckTable(Conn, "BEGIN IMMEDIATE", Failure))
        return false;
    // The && short-circuits, so columns are added only after every table exists.
    bool done = CheckEach(Conn, kSchemaStatements, Failure) && AddMissingColumns(Conn, Failure);
    if (done) {
        const std::optional<bool> seed = SeedWanted(Conn, First_Time, Failure);
        // nullopt gives false; false means seeding is not wanted and done stays true; true makes
        // done the result of the seed statements.
        done = seed && (!*seed || CheckEach(Conn, kSeedStatements, Failure));
    }
    // A failing COMMIT also falls through to the ROLLBACK below.
    if (done && CheckTable(Conn, "COMMIT", Failure))
        return true;
    try {
        // Failure already holds the message of the step that failed; an error from ROLLBACK itself
        // is dropped.
        Conn.ExecuteDirect("ROLLBACK");
    } catch (const std::exception&) {
        // Some failures (a full disk) end the transaction themselves.
    }
    return false;
}

bool CheckTable(SqliteConnection& Conn, const std::string& SQL, std::string* Failure)
{
    try {
        Conn.ExecuteDirect(SQL);
        return true;
    } catch (const std::exception& e) {
        return TableCheckFailed(e, Failure);
    }
}

bool TableCheckFailed(const std::exception& Error, std::string* Failure)
{
    // A null Failure is allowed; the box is shown either way.
    if (Failure)
        *Failure = Error.what();
    UI().ShowError("Error checking table", std::string("Error checking data: ") + Error.what());
    return false;
}

std::string DoSQL(SqliteConnection& Conn, const std::string& SQL)
{
    try {
        SqliteQuery query(Conn, SQL);
        query.ExecSQL();
        // An exception from the statement or from the commit comes back as its message, so callers
        // test the result with empty().
        Conn.Commit();
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

namespace {

// The first column of the first row, or nothing.
SqlValue FirstValue(SqliteConnection& Conn, const std::string& SQL)
{
    SqliteQuery query(Conn, SQL);
    query.Open();
    // A statement that yields no row, or no column at all, gives the default SqlValue instead of
    // reading a missing field.
    if (query.Eof() || query.FieldCount() == 0)
        return SqlValue();
    return query.Field(0);
}

}  // namespace

std::int32_t GetIntegerField(SqliteConnection& Conn, const std::string& SQL)
{
    return FirstValue(Conn, SQL).AsInteger();
}

std::string GetStringField(SqliteConnection& Conn, const std::string& SQL)
{
    return FirstValue(Conn, SQL).AsString();
}

bool GetBooleanField(SqliteConnection& Conn, const std::string& SQL)
{
    return FirstValue(Conn, SQL).AsBoolean();
}

std::string SafeString(const std::string& S)
{
    std::string out;
    // Reserving S's size covers every text without quotes; each quote adds one byte beyond that.
    out.reserve(S.size());
    for (char c : S) {
        out += c;
        // For example, it's becomes it''s.
        if (c == '\'')
            out += '\'';
    }
    return out;
}

namespace {

int DigitsAt(const std::string& S, std::size_t start, std::size_t count)
{
    // The length is checked before any byte is read, so a string shorter than 14 fails at the
    // first field that does not fit.
    if (S.size() < start + count)
        throw ConversionError("\"" + S + "\" is not a valid date and time");
    int value = 0;
    for (std::size_t i = start; i < start + count; ++i) {
        // The cast to unsigned char keeps isdigit defined for bytes above 127.
        if (!std::isdigit(static_cast<unsigned char>(S[i])))
            throw ConversionError("\"" + S + "\" is not a valid date and time");
        // For example, "07" gives 0*10+0 = 0, then 0*10+7 = 7; four digits reach at most 9999,
        // which cannot overflow.
        value = value * 10 + (S[i] - '0');
    }
    return value;
}

}  // namespace

DateTimeDays DateTimeFromString(const std::string& S)
{
    try {
        // Positions 0–3 hold the year, 4–5 the month, 6–7 the day, 8–9 the hour, 10–11 the minutes
        // and 12–13 the seconds.
        return EncodeDateTime(DigitsAt(S, 0, 4), DigitsAt(S, 4, 2), DigitsAt(S, 6, 2), DigitsAt(S, 8, 2),
                              DigitsAt(S, 10, 2), DigitsAt(S, 12, 2));
    } catch (const ConversionError&) {
        // A ConversionError raised anywhere inside, by a field read or by EncodeDateTime, comes
        // out with one message naming S.
        throw ConversionError("\"" + S + "\" is not a valid date and time");
    }
}

std::string FormatDateFromString(const std::string& S)
{
    return FormatDateTimeForUser(DateTimeFromString(S));
}

const SqlValue& TKXSQLQuery::FieldByName2(const std::string& FieldName) const
{
    // FieldIndex2 raises before Field is reached when no field matches.
    return Field(FieldIndex2(*this, FieldName));
}

std::size_t FieldIndex2(const TKXSQLQuery& Query, const std::string& FieldName)
{
    // Only ASCII a–z are raised to upper case; other bytes are left alone, so non-ASCII names must
    // match exactly.
    auto upper = [](std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return text;
    };
    std::string wanted = upper(FieldName);
    // The first match wins, so of fields named "Name" and "NAME" the lower index is found.
    for (std::size_t i = 0; i < Query.FieldCount(); ++i)
        if (upper(Query.FieldName(i)) == wanted)
            return i;
    throw SilentAbort("Field " + FieldName + " not found in dataset " + Query.Name());
}

}  // namespace borvik
