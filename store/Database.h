#pragma once

#include "platform/LocalTime.h"
#include "platform/Sqlite.h"

#include <cstdint>
#include <exception>
#include <string>

namespace borvik {

// Creates the missing tables and the index, adds the columns that tables of
// earlier builds lack (AddedColumns.h), and the seed rows on the first run or
// when the cabinet holds neither a folder nor a document, all in one
// transaction. Stops at the first statement that fails (after its "Error
// checking table" box) and leaves the database as it was; `Failure`, when
// given, then holds that statement's error message, for the caller's own report.
[[nodiscard]] bool CheckDataTables(SqliteConnection& Conn, bool First_Time, std::string* Failure = nullptr);
// Runs one statement of that transaction; on failure shows the box and answers false.
[[nodiscard]] bool CheckTable(SqliteConnection& Conn, const std::string& SQL, std::string* Failure = nullptr);
// The table check's box for `Error`; its message goes to `Failure` when given. Answers false.
bool TableCheckFailed(const std::exception& Error, std::string* Failure);

// Runs one statement and commits it; the empty text on success, else the error's message.
[[nodiscard]] std::string DoSQL(SqliteConnection& Conn, const std::string& SQL);

// The first column of the first row; 0, "" or false when there is no row or the
// value is NULL. A failing statement, or a value that cannot be read as asked, raises.
[[nodiscard]] std::int32_t GetIntegerField(SqliteConnection& Conn, const std::string& SQL);
[[nodiscard]] std::string GetStringField(SqliteConnection& Conn, const std::string& SQL);
[[nodiscard]] bool GetBooleanField(SqliteConnection& Conn, const std::string& SQL);

// Doubles every single quote, for a text value between single quotes in a statement.
[[nodiscard]] std::string SafeString(const std::string& S);

// A stored 14-digit time "YYYYMMDDHHNNSS"; raises ConversionError when it is not a valid one.
[[nodiscard]] DateTimeDays DateTimeFromString(const std::string& S);
// The same, as the user's short date and (unless midnight) long time.
[[nodiscard]] std::string FormatDateFromString(const std::string& S);

// The store's query: adds a field lookup without regard to letter case.
class TKXSQLQuery : public SqliteQuery {
public:
    using SqliteQuery::SqliteQuery;

    // Raises SilentAbort "Field <name> not found in dataset <query name>" when there is none.
    const SqlValue& FieldByName2(const std::string& FieldName) const;
};

// The position of the field FieldByName2 finds, for reading many rows by
// position; raises as FieldByName2 does.
[[nodiscard]] std::size_t FieldIndex2(const TKXSQLQuery& Query, const std::string& FieldName);

// The statements that make the cabinet database, in the order they are sent.
extern const char* const kSchemaStatements[8];
extern const char* const kSeedStatements[4];

}  // namespace borvik
