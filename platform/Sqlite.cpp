/*
 * Wraps the SQLite C interface in a connection, one query class and a row view. SqliteQuery
 * compiles its text again on every run, binds named parameters from its map, and then either
 * copies each row into SqlValue vectors or hands the live statement to a callback through a
 * SqliteRow. SqlValue converts between its four kinds (NULL, 64-bit integer, double, text) and
 * raises ConversionError for text that is not a number. SqliteRow reads a column directly when the
 * engine's type already fits, and otherwise goes through a SqlValue so the same rules apply. Every
 * engine failure is raised through SqliteConnection::RaiseEngineError, and a query needs an opened
 * connection.
 */
#include "Sqlite.h"

#include "LocalTime.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sqlite3.h>

namespace borvik {

namespace {

// Finalizing in a unique_ptr deleter releases the prepared statement even when a bind, step or
// callback raises out of Run.
struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// The whole text must be one base-10 integer: "12" gives 12, "12a" fails on the trailing 'a', and
// "99999999999999999999" fails with ERANGE. strtoll skips leading blanks, so " 12" is accepted. On
// failure out is left untouched.
bool ParseInteger(const std::string& text, std::int64_t& out)
{
    if (text.empty())
        return false;
    // strtoll sets errno only on overflow, so a value left over from an earlier call would make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    out = value;
    return true;
}

// A text or blob column's bytes, zero bytes included.
std::string ColumnText(sqlite3_stmt* statement, int c)
{
    // The text is fetched before the byte count, and the length comes from sqlite3_column_bytes,
    // not from a terminator. A null pointer with a count of 0 gives "".
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
}

}  // namespace

// ---- SqlValue ----

std::int64_t SqlValue::AsLargeInt() const
{
    // A double rounds to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5
    // gives -3. A NULL falls through to 0.
    if (auto* i = std::get_if<std::int64_t>(&value_))
        return *i;
    if (auto* d = std::get_if<double>(&value_))
        return static_cast<std::int64_t>(std::llround(*d));
    if (auto* s = std::get_if<std::string>(&value_)) {
        std::int64_t parsed = 0;
        if (!ParseInteger(*s, parsed))
            throw ConversionError("\"" + *s + "\" is not a valid integer");
        return parsed;
    }
    return 0;
}

std::int32_t SqlValue::AsInteger() const
{
    // The value is widened first so that text and doubles share one path. For example, 3000000000
    // passes AsLargeInt and is then refused here.
    std::int64_t wide = AsLargeInt();
    if (wide < INT32_MIN || wide > INT32_MAX)
        throw ConversionError(std::to_string(wide) + " is out of the range of a 32-bit integer");
    return static_cast<std::int32_t>(wide);
}

double SqlValue::AsFloat() const
{
    if (auto* d = std::get_if<double>(&value_))
        return *d;
    if (auto* i = std::get_if<std::int64_t>(&value_))
        return static_cast<double>(*i);
    if (auto* s = std::get_if<std::string>(&value_)) {
        char* end = nullptr;
        // strtod accepts leading blanks and forms such as "1e3" (1000). Any characters left after
        // the number, or empty text, raise an error.
        double parsed = std::strtod(s->c_str(), &end);
        if (s->empty() || *end != '\0')
            throw ConversionError("\"" + *s + "\" is not a valid number");
        return parsed;
    }
    return 0;
}

std::string SqlValue::AsString() const
{
    if (auto* s = std::get_if<std::string>(&value_))
        return *s;
    if (auto* i = std::get_if<std::int64_t>(&value_))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value_)) {
        char text[64];
        // Fifteen significant digits print 0.1 as "0.1" rather than showing the binary tail, and
        // 1e20 as "1e+20".
        std::snprintf(text, sizeof text, "%.15g", *d);
        return text;
    }
    return "";
}

bool SqlValue::AsBoolean() const
{
    if (IsNull())
        return false;
    // Text is tried as an integer first ("0" is false, "2" is true), then as three spellings of
    // true and false. Anything else, such as "yes", raises an error.
    if (auto* s = std::get_if<std::string>(&value_)) {
        std::int64_t parsed = 0;
        if (ParseInteger(*s, parsed))
            return parsed != 0;
        if (*s == "true" || *s == "TRUE" || *s == "True")
            return true;
        if (*s == "false" || *s == "FALSE" || *s == "False")
            return false;
        throw ConversionError("\"" + *s + "\" is not a valid Boolean value");
    }
    // Any nonzero number is true, so 0.5 is true.
    return AsFloat() != 0;
}

// ---- SqliteRow ----

SqlValue SqliteRow::Field(std::size_t index) const
{
    // TEXT and BLOB both become a string, so a blob reads back as its bytes.
    const int c = static_cast<int>(index);
    switch (sqlite3_column_type(statement_, c)) {
    case SQLITE_INTEGER: return SqlValue(static_cast<std::int64_t>(sqlite3_column_int64(statement_, c)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_column_double(statement_, c));
    case SQLITE_NULL: return SqlValue();
    default: return SqlValue(ColumnText(statement_, c));
    }
}

bool SqliteRow::IsNull(std::size_t index) const
{
    return sqlite3_column_type(statement_, static_cast<int>(index)) == SQLITE_NULL;
}

std::int64_t SqliteRow::AsLargeInt(std::size_t index) const
{
    const int c = static_cast<int>(index);
    // This fast path skips building a SqlValue when the engine already holds an integer.
    if (sqlite3_column_type(statement_, c) == SQLITE_INTEGER)
        return sqlite3_column_int64(statement_, c);
    return Field(index).AsLargeInt();
}

std::int32_t SqliteRow::AsInteger(std::size_t index) const
{
    const int c = static_cast<int>(index);
    // An integer outside 32 bits is passed on to SqlValue::AsInteger, so it raises the same range
    // error as a kept row.
    if (sqlite3_column_type(statement_, c) == SQLITE_INTEGER) {
        const std::int64_t wide = sqlite3_column_int64(statement_, c);
        if (wide >= INT32_MIN && wide <= INT32_MAX)
            return static_cast<std::int32_t>(wide);
    }
    return Field(index).AsInteger();
}

std::string SqliteRow::AsString(std::size_t index) const
{
    const int c = static_cast<int>(index);
    const int type = sqlite3_column_type(statement_, c);
    if (type == SQLITE_NULL)
        return "";
    // Numbers go through SqlValue so they are formatted with %.15g, the same as in a kept row.
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return Field(index).AsString();
    return ColumnText(statement_, c);
}

bool SqliteRow::AsBoolean(std::size_t index) const
{
    const int c = static_cast<int>(index);
    const int type = sqlite3_column_type(statement_, c);
    if (type == SQLITE_NULL)
        return false;
    // A float or text column goes through SqlValue::AsBoolean, so "true" and 0.5 count and "yes"
    // raises an error.
    if (type == SQLITE_INTEGER)
        return sqlite3_column_int64(statement_, c) != 0;
    return Field(index).AsBoolean();
}

// ---- SqliteConnection ----

SqliteConnection::SqliteConnection(std::string name) : name_(std::move(name)) {}

SqliteConnection::~SqliteConnection()
{
    // db_ is still null when Open was never called or failed.
    if (db_)
        sqlite3_close_v2(db_);
}

void SqliteConnection::Open(const std::string& path)
{
    // Any previous handle is closed first, so reopening switches files. path_ is set before the
    // attempt, so DatabaseName shows the failed path.
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_ = path;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The engine may return a handle even when opening fails. Its message is taken from the
        // handle if there is one, otherwise from the code, and the handle is closed before
        // raising.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqlError(name_ + " : " + message);
    }
    db_ = db;
    // Only primary result codes are returned. The busy timeout makes a locked file wait instead of
    // failing at once.
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, kBusyTimeoutMilliseconds);
}

void SqliteConnection::RaiseEngineError() const
{
    // The message works even before Open has succeeded.
    throw SqlError(name_ + " : " + (db_ ? sqlite3_errmsg(db_) : "database is not open"));
}

void SqliteConnection::ExecuteDirect(const std::string& sql)
{
    SqliteQuery query(*this, sql);
    query.ExecSQL();
}

void SqliteConnection::Commit()
{
    if (!db_)
        RaiseEngineError();
    // Autocommit on means no BEGIN is pending, so nothing is sent.
    if (sqlite3_get_autocommit(db_))
        return;  // nothing open: every statement has committed itself
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseEngineError();
}

// ---- SqliteQuery ----

SqliteQuery::SqliteQuery(SqliteConnection& connection, std::string sql, std::string name)
    : connection_(connection), sql_(std::move(sql)), name_(std::move(name))
{
}

void SqliteQuery::SetSQL(std::string sql)
{
    // The previous rows and column names are dropped so they cannot be read as results of the new
    // text. Parameters are kept.
    Close();
    sql_ = std::move(sql);
}

void SqliteQuery::SetParam(const std::string& name, SqlValue value)
{
    // The name is given without its prefix character. Setting a name again replaces its value, and
    // the value stays for later runs.
    params_[name] = std::move(value);
}

void SqliteQuery::Open()
{
    Run(true);
}

void SqliteQuery::OpenStreamed(const std::function<void(const SqliteRow&)>& onRow)
{
    // No rows are kept, so Active() is false afterwards.
    Run(false, &onRow);
}

void SqliteQuery::ExecSQL()
{
    // Any rows the statement yields are stepped through and dropped.
    Run(false);
}

void SqliteQuery::Close()
{
    columns_.clear();
    rows_.clear();
    current_ = 0;
    active_ = false;
}

void SqliteQuery::Run(bool keepRows, const std::function<void(const SqliteRow&)>* onRow)
{
    // Clearing first means a failed run leaves no rows, no columns and an inactive query.
    Close();
    sqlite3* db = connection_.Handle();
    if (!db)
        connection_.RaiseEngineError();

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Only the first statement in sql_ is compiled.
    if (sqlite3_prepare_v2(db, sql_.c_str(), static_cast<int>(sql_.size()), &raw, &tail) != SQLITE_OK)
        connection_.RaiseEngineError();
    Statement statement(raw);
    // Text holding only blanks or comments compiles to no statement. The query then has no columns
    // and stays inactive.
    if (!statement)
        return;  // an empty statement

    // Parameter indices start at 1. A nameless "?" parameter has no name, so it is skipped and
    // stays NULL.
    for (int i = 1; i <= sqlite3_bind_parameter_count(raw); ++i) {
        const char* parameter = sqlite3_bind_parameter_name(raw, i);
        if (!parameter)
            continue;
        // The first character is dropped whatever it is, so ":id" and "@id" both look up "id". A
        // NULL SqlValue binds nothing and stays NULL.
        auto found = params_.find(parameter + 1);  // without the leading ':'
        if (found == params_.end())
            continue;  // unbound parameters are NULL
        const auto& value = found->second.Raw();
        int rc = SQLITE_OK;
        if (auto* i64 = std::get_if<std::int64_t>(&value))
            rc = sqlite3_bind_int64(raw, i, *i64);
        else if (auto* d = std::get_if<double>(&value))
            rc = sqlite3_bind_double(raw, i, *d);
        else if (auto* s = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text(raw, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            connection_.RaiseEngineError();
    }

    int columns = sqlite3_column_count(raw);
    // Names are copied before stepping, so they outlive the finalized statement. This holds for
    // streamed runs too.
    for (int c = 0; c < columns; ++c)
        columns_.emplace_back(sqlite3_column_name(raw, c));

    for (;;) {
        int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            break;
        // Any other result, including BUSY after the timeout, raises an error. The guard then
        // finalizes the statement.
        if (rc != SQLITE_ROW)
            connection_.RaiseEngineError();
        // The view reads the statement directly, so it is valid only until the next step.
        const SqliteRow current(raw, static_cast<std::size_t>(columns));
        if (onRow)
            (*onRow)(current);
        if (!keepRows)
            continue;
        std::vector<SqlValue> row;
        row.reserve(current.FieldCount());
        for (std::size_t c = 0; c < current.FieldCount(); ++c)
            row.push_back(current.Field(c));
        rows_.push_back(std::move(row));
    }
    // Only a run that kept rows counts as active. The cursor starts on the first row.
    active_ = keepRows;
    current_ = 0;
}

const SqlValue& SqliteQuery::Field(std::size_t index) const
{
    // Eof covers both an empty result and a cursor past the last row. at() raises
    // std::out_of_range for a column index that is too large.
    if (Eof())
        throw std::out_of_range("No current record");
    return rows_[current_].at(index);
}

const SqlValue& SqliteQuery::FieldByName(const std::string& name) const
{
    // The comparison is case-sensitive, and with duplicate column names the first one wins.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == name)
            return Field(i);
    throw SqlError("Field " + name + " not found");
}

}  // namespace borvik
