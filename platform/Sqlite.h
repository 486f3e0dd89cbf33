#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace borvik {

// An engine error; its text is the connection's name, " : " and the engine's message.
class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value read from a row, or given to a named parameter.
class SqlValue {
public:
    SqlValue() = default;  // NULL
    SqlValue(std::int64_t value) : value_(value) {}
    SqlValue(int value) : value_(static_cast<std::int64_t>(value)) {}
    SqlValue(double value) : value_(value) {}
    SqlValue(std::string value) : value_(std::move(value)) {}
    SqlValue(const char* value) : value_(std::string(value)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    // NULL reads as 0, "" and false. A text that is not a number raises ConversionError.
    std::int32_t AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    std::string AsString() const;
    bool AsBoolean() const;

    const std::variant<std::monostate, std::int64_t, double, std::string>& Raw() const { return value_; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string> value_;
};

// How long a statement waits for another program that reads or writes the
// database file (a backup tool, a database browser) to let go of it before
// it fails as busy.
constexpr int kBusyTimeoutMilliseconds = 5000;

// The one database connection of a run. Every statement commits on its own
// (the engine's autocommit); reads commit nothing. A statement that finds the
// file locked by another connection waits up to kBusyTimeoutMilliseconds.
class SqliteConnection {
public:
    explicit SqliteConnection(std::string name = "SqliteConnection");
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file, creating an empty database where none exists. Raises SqlError.
    void Open(const std::string& path);
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Name() const { return name_; }
    const std::string& DatabaseName() const { return path_; }

    // Runs one statement that yields no rows. Raises SqlError.
    void ExecuteDirect(const std::string& sql);
    // Ends the running transaction, if any. Raises SqlError.
    void Commit();

    sqlite3* Handle() const { return db_; }
    [[noreturn]] void RaiseEngineError() const;

private:
    std::string name_;
    std::string path_;
    sqlite3* db_ = nullptr;
};

// The row a streamed statement stands on; valid only inside the callback. Its
// values read by the same rules as SqlValue.
class SqliteRow {
public:
    SqliteRow(sqlite3_stmt* statement, std::size_t columns) : statement_(statement), columns_(columns) {}

    std::size_t FieldCount() const { return columns_; }
    SqlValue Field(std::size_t index) const;
    bool IsNull(std::size_t index) const;
    std::int32_t AsInteger(std::size_t index) const;
    std::int64_t AsLargeInt(std::size_t index) const;
    std::string AsString(std::size_t index) const;
    bool AsBoolean(std::size_t index) const;

private:
    sqlite3_stmt* statement_;
    std::size_t columns_;
};

// A statement on the connection with named parameters (":id"). Open reads every
// row into memory so that the rows stay readable while other statements run.
class SqliteQuery {
public:
    explicit SqliteQuery(SqliteConnection& connection, std::string sql = "", std::string name = "");
    virtual ~SqliteQuery() = default;

    void SetSQL(std::string sql);
    const std::string& SQL() const { return sql_; }
    const std::string& Name() const { return name_; }
    void SetParam(const std::string& name, SqlValue value);

    void Open();     // runs a statement that yields rows
    // Runs a statement that yields rows and hands each to `onRow` as it is read,
    // keeping none: for readers that turn every row into records of their own.
    // The column names are there afterwards; an error of `onRow` ends the statement.
    void OpenStreamed(const std::function<void(const SqliteRow&)>& onRow);
    void ExecSQL();  // runs a statement that yields none
    void Close();
    bool Active() const { return active_; }

    std::size_t RecordCount() const { return rows_.size(); }
    bool Eof() const { return current_ >= rows_.size(); }
    void First() { current_ = 0; }
    void Next() { if (current_ < rows_.size()) ++current_; }
    std::size_t RecNo() const { return current_; }

    std::size_t FieldCount() const { return columns_.size(); }
    const std::string& FieldName(std::size_t index) const { return columns_.at(index); }
    // The current row's value; raises std::out_of_range when there is no current row.
    const SqlValue& Field(std::size_t index) const;
    // Exact name lookup; raises SqlError when the query has no such column.
    const SqlValue& FieldByName(const std::string& name) const;

protected:
    SqliteConnection& connection_;

private:
    void Run(bool keepRows, const std::function<void(const SqliteRow&)>* onRow = nullptr);

    std::string sql_;
    std::string name_;
    std::map<std::string, SqlValue> params_;
    std::vector<std::string> columns_;
    std::vector<std::vector<SqlValue>> rows_;
    std::size_t current_ = 0;
    bool active_ = false;
};

}  // namespace borvik
