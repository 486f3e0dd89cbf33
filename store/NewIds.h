#pragma once

#include "platform/Sqlite.h"

#include <cstdint>
#include <string>

// The ids of new rows. A new row's id is the largest in use plus one; once
// that would pass the largest 32-bit id (a row holds 2147483647, or more when
// another program wrote it), it is the lowest id from 1 that none uses, so
// the cabinet goes on working. Nothing is reserved between the read and the
// insert.

namespace borvik {

// The largest id a row of the cabinet can have.
constexpr std::int32_t kLargestId = 2147483647;

// The statement answering the next id: `largest` is an expression for the
// largest id in use (0 when there is none), `used` a select of every id in
// use, in one column named id. It answers NULL when no id is free.
[[nodiscard]] std::string NextIdSQL(const std::string& largest, const std::string& used);

// The id a new folder gets.
extern const std::string kNextFolderIdSQL;
// The id a new document gets, whether added by the dialog or by AddDocument:
// past every document id, every id a WATCHLIST or ANSWERED_COPY row names and
// every document id a DOCUMENT_HISTORY row names, so that neither a working
// copy left over from a removed document nor a version row left by a removal
// cut short ever finds a new document under its old id.
extern const std::string kNextDocumentIdSQL;
// The id a new DOCUMENT_HISTORY row gets, over the versions of all documents.
extern const std::string kNextHistoryIdSQL;
// The number the next version of document DocID gets.
[[nodiscard]] std::string NextVersionNumberSQL(std::int32_t DocID);

// The ids themselves. When every id from 1 to the largest is taken they raise
// a clear message that the cabinet is out of them; a database error reaches
// the caller.
[[nodiscard]] std::int32_t NextFolderId(SqliteConnection& Conn);
[[nodiscard]] std::int32_t NextDocumentId(SqliteConnection& Conn);
[[nodiscard]] std::int32_t NextHistoryId(SqliteConnection& Conn);
[[nodiscard]] std::int32_t NextVersionNumber(SqliteConnection& Conn, std::int32_t DocID);

}  // namespace borvik
