#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/HistoryQuery.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/StepHook.h"

#include <vector>

namespace borvik {

namespace {

void ReportRemovalError(const std::string& error)
{
    ShowError("Ooops!", "An error occurred while removing document: " + error);
}

// The rows go first and the files only once no row names them, so a removal
// cut off or refused at any step never leaves a row whose file was deleted.
// The versions' rows go before the document's: a version row left without its
// document would be taken over by the next document given the same id.
void RemoveWholeDocument(std::int32_t DocID)
{
    SqliteConnection& conn = Shared().Connection;
    const std::string id = std::to_string(DocID);
    std::vector<std::string> paths;
    if (!FileIsLink(DocID)) {
        const std::string body = GetCabinetFileName(DocID, 0);
        for (const HistoryVersion& version : ReadHistory(DocID))
            paths.push_back(GetCabinetFileName(version.ID, version.VERSION_ID));
        paths.push_back(body);
        const std::string R = DoSQL(conn, "delete from document_history where doc_id=" + id);
        if (!R.empty()) {
            ReportRemovalError(R);
            return;
        }
        ReachedStep("remove: version rows deleted");
    }
    const std::string R = DoSQL(conn, "delete from document where id=" + id);
    if (!R.empty()) {
        ReportRemovalError(R);
        return;
    }
    ReachedStep("remove: row deleted");
    for (const std::string& path : paths) {
        (void)DeleteFileIfExists(path);
        ReachedStep("remove: deleted " + FileNameOf(path));
    }
}

void RemoveOneVersion(std::int32_t HistoryID, std::int32_t Version)
{
    SqliteConnection& conn = Shared().Connection;
    const std::string id = std::to_string(HistoryID);
    if (FileIsLink(GetIntegerField(conn, "select doc_id from document_history where id=" + id)))
        return;
    const std::string path = GetCabinetFileName(HistoryID, Version);
    const std::string R = DoSQL(conn, "delete from document_history where id=" + id);
    if (!R.empty()) {
        ReportRemovalError(R);
        return;
    }
    ReachedStep("remove version: row deleted");
    (void)DeleteFileIfExists(path);
    ReachedStep("remove version: deleted " + FileNameOf(path));
}

}  // namespace

bool RemoveDocument(std::int32_t DocID, std::int32_t Version)
{
    if (Version == 0)
        RemoveWholeDocument(DocID);
    else
        RemoveOneVersion(DocID, Version);
    return true;
}

void RemoveFolder(std::int32_t Folder)
{
    (void)DoSQL(Shared().Connection, "delete from folder where id=" + std::to_string(Folder));
    (void)RemoveEmptyDirectory(GetFolderDirName(Folder));
}

}  // namespace borvik
