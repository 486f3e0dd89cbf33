#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/HistoryQuery.h"
#include "store/SharedState.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace borvik {

namespace {

// The row follows the files only once every copy is in place, and before any
// source goes: a kill at any moment leaves the row naming complete files.
bool MoveRow(std::int32_t DocID, std::int32_t Destination_Folder)
{
    return DoSQL(Shared().Connection, "update document set folder_id=" + std::to_string(Destination_Folder) +
                                          " where id=" + std::to_string(DocID))
        .empty();
}

}  // namespace

bool MoveDocument(std::int32_t DocID, std::int32_t Source_Folder, std::int32_t Destination_Folder)
{
    // Copying each file onto itself and then deleting the "source" would lose it.
    if (Source_Folder == Destination_Folder)
        return true;
    if (FileIsLink(DocID))
        return MoveRow(DocID, Destination_Folder);

    const std::string id = std::to_string(DocID);
    const std::string destination = Shared().FilesDir + std::to_string(Destination_Folder);
    std::vector<std::pair<std::string, std::string>> files;
    try {
        if (!ForceDirectories(destination))
            return false;
        files.emplace_back(Shared().FilesDir + std::to_string(Source_Folder) + "/" + id, destination + "/" + id);
        // The versions still lie in the source folder: the row is changed only after the move.
        for (const HistoryVersion& version : ReadHistory(DocID))
            files.emplace_back(GetCabinetFileName(version.ID, version.VERSION_ID),
                               destination + "/" + id + "." + std::to_string(version.VERSION_ID));
    } catch (const std::exception&) {
        return false;
    }

    // Everything is copied before any source goes, so that a move that fails
    // part-way can leave every file where the unchanged row says it is.
    std::vector<std::string> copied;
    try {
        for (const auto& [from, to] : files) {
            CopyFileTo(from, to);
            copied.push_back(to);
        }
        if (!MoveRow(DocID, Destination_Folder))
            throw std::runtime_error("the document's row could not be changed");
    } catch (const std::exception&) {
        for (const std::string& copy : copied)
            (void)DeleteFileIfExists(copy);
        return false;
    }
    for (const auto& file : files)
        (void)DeleteFileIfExists(file.first);  // one that will not go stays behind as a second copy
    return true;
}

}  // namespace borvik
