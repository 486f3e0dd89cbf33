/*
 * Builds the SQL that picks the id of each new folder, document, history row and document version,
 * and runs it through FreeId. Every statement comes from NextIdSQL, given an expression for the
 * largest id in use and a select of all used ids. The folder, document and history statements are
 * built once as namespace-level strings; the version statement is built per document. FreeId turns
 * the statement's NULL, meaning no id is free, into an error naming what ran out.
 */
#include "store/NewIds.h"

#include "store/Database.h"

#include <stdexcept>

namespace borvik {

std::string NextIdSQL(const std::string& largest, const std::string& used)
{
    const std::string top = std::to_string(kLargestId);
    const std::string belowTop = std::to_string(kLargestId - 1);
    // The lowest free id is 1 or follows an id in use; NULLs would make every
    // "not in" unknown, so they are left out.
    const std::string lowestFree = "(select min(c) from (select 1 as c union all select id + 1 from (" + used +
                                   ") where id between 1 and " + belowTop + ") where c not in (select id from (" +
                                   used + ") where id is not null))";
    // While m is below the top, the answer is 1 or m + 1 and the used ids are not scanned. For
    // example, with ids 1, 2 and 2147483647 in use, m is the top, lowestFree takes the candidates
    // 1, 2 and 3, and keeps 3, the only one not in use.
    return "select case when m < 1 then 1 when m < " + top + " then m + 1 else " + lowestFree + " end from (select " + largest +
           " as m)";
}

const std::string kNextFolderIdSQL = NextIdSQL("(select coalesce(max(id), 0) from folder)", "select id from folder");

const std::string kNextDocumentIdSQL =
    NextIdSQL("max(coalesce((select max(id) from document), 0), coalesce((select max(file_id) from watchlist), 0), "
              "coalesce((select max(doc_id) from document_history), 0), "
              "coalesce((select max(file_id) from answered_copy), 0))",
              "select id from document union all select file_id from watchlist union all select doc_id from "
              "document_history union all select file_id from answered_copy");

const std::string kNextHistoryIdSQL =
    NextIdSQL("(select coalesce(max(id), 0) from document_history)", "select id from document_history");

std::string NextVersionNumberSQL(std::int32_t DocID)
{
    // Only this document's rows are read, so version numbers count within one document and two
    // documents can each have a version 1.
    const std::string id = std::to_string(DocID);
    return NextIdSQL("(select coalesce(max(version_id), 0) from document_history where doc_id=" + id + ")",
                     "select version_id as id from document_history where doc_id=" + id);
}

namespace {

// Every answer is 1 or more; NULL, read as 0, says that none is free.
std::int32_t FreeId(SqliteConnection& Conn, const std::string& sql, const std::string& what)
{
    const std::int32_t id = GetIntegerField(Conn, sql);
    if (id == 0)
        throw std::runtime_error("The cabinet is out of " + what + ": every one from 1 to " +
                                 std::to_string(kLargestId) + " is in use.");
    return id;
}

}  // namespace

std::int32_t NextFolderId(SqliteConnection& Conn)
{
    return FreeId(Conn, kNextFolderIdSQL, "folder ids");
}

std::int32_t NextDocumentId(SqliteConnection& Conn)
{
    return FreeId(Conn, kNextDocumentIdSQL, "document ids");
}

std::int32_t NextHistoryId(SqliteConnection& Conn)
{
    return FreeId(Conn, kNextHistoryIdSQL, "history version ids");
}

std::int32_t NextVersionNumber(SqliteConnection& Conn, std::int32_t DocID)
{
    return FreeId(Conn, NextVersionNumberSQL(DocID), "version numbers for document " + std::to_string(DocID));
}

}  // namespace borvik
