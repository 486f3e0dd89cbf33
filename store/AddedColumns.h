#pragma once

#include "platform/Sqlite.h"

#include <string>

namespace borvik {

// A column that a table made by an earlier build lacks. Rows written before
// it was added hold NULL in it, and their readers must take that.
struct AddedColumn {
    const char* Table;
    const char* Column;
    const char* Type;
};

// WATCHLIST: the watched file's modification time as seconds since
// 1970-01-01 00:00 UTC, and its size, when watching began. ORIG_TS holds the
// same time as local-time text, which a change of time zone or the end of
// summer time reads differently. ORIG_MTIME_NSEC: the nanoseconds within
// that second, where the file system keeps them; a row without it is judged
// to the second.
extern const AddedColumn kAddedColumns[3];

// Adds each column of kAddedColumns that its table lacks, with
// "ALTER TABLE <table> ADD COLUMN <column> <type>" through CheckTable; answers
// false at the first that fails (after its "Error checking table" box, whose
// message goes to `Failure` when given).
[[nodiscard]] bool AddMissingColumns(SqliteConnection& Conn, std::string* Failure = nullptr);

}  // namespace borvik
