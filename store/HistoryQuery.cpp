/*
 * Reads a document's DOCUMENT_HISTORY rows through the shared connection, largest row id first,
 * into pairs of row id and version number.
 */
#include "store/HistoryQuery.h"

#include "store/Database.h"
#include "store/SharedState.h"

namespace borvik {

std::vector<HistoryVersion> ReadHistory(std::int32_t DocID)
{
    TKXSQLQuery qryHistory(Shared().Connection,
                           "select * from document_history where doc_id = :docid order by id desc", "qryHistory");
    // The document id is bound as a parameter, not pasted into the SQL text.
    qryHistory.SetParam("docid", DocID);
    qryHistory.Open();
    std::vector<HistoryVersion> versions;
    for (; !qryHistory.Eof(); qryHistory.Next())
        versions.push_back({qryHistory.FieldByName2("ID").AsInteger(), qryHistory.FieldByName2("VERSION_ID").AsInteger()});
    qryHistory.Close();
    return versions;
}

}  // namespace borvik
