#include "store/AddedColumns.h"

#include "store/Database.h"
#include "store/SharedState.h"

#include <exception>
#include <string>

namespace borvik {

const AddedColumn kAddedColumns[3] = {
    {"WATCHLIST", "ORIG_MTIME", "INT"},
    {"WATCHLIST", "ORIG_SIZE", "INT"},
    {"WATCHLIST", "ORIG_MTIME_NSEC", "INT"},
};

namespace {

// The lookup compares upper(name) with the column exactly as written, so only names written in
// capitals in kAddedColumns match. A missing column counts 0.
bool HasColumn(SqliteConnection& Conn, const AddedColumn& added)
{
    // Names from our own table above, never from outside.
    return GetIntegerField(Conn, std::string("select count(*) from pragma_table_info('") + added.Table +
                                     "') where upper(name)='" + added.Column + "'") != 0;
}

}  // namespace

bool AddMissingColumns(SqliteConnection& Conn, std::string* Failure)
{
    for (const AddedColumn& added : kAddedColumns) {
        bool present = false;
        try {
            present = HasColumn(Conn, added);
        } catch (const std::exception& e) {
            // TableCheckFailed turns the exception into the answer and fills Failure, and the
            // columns after this one are not looked at.
            return TableCheckFailed(e, Failure);
        }
        // A column that is present is skipped, so running this again on an up-to-date database
        // changes nothing.
        if (!present && !CheckTable(Conn, std::string("ALTER TABLE ") + added.Table + " ADD COLUMN " + added.Column +
                                              " " + added.Type, Failure))
            return false;
    }
    return true;
}

}  // namespace borvik
