#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/HistoryQuery.h"
#include "store/SharedState.h"
#include "store/StepHook.h"

#include <stdexcept>
#include <string>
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

// The names of the document's files in its folder directory: the body, then each version, newest first.
std::vector<std::string> DocumentFileNames(std::int32_t DocID)
{
    const std::string id = std::to_string(DocID);
    std::vector<std::string> names {id};
    for (const HistoryVersion& version : ReadHistory(DocID))
        names.push_back(id + "." + std::to_string(version.VERSION_ID));
    return names;
}

// Takes back copies that no row names yet; never one that is its own source.
void RemoveCopies(const std::vector<std::string>& names, std::size_t count, const std::string& sourceDir,
                  const std::string& destinationDir)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!SameFile(destinationDir + names[i], sourceDir + names[i]))
            (void)DeleteFileIfExists(destinationDir + names[i]);
}

}  // namespace

bool MoveDocument(std::int32_t DocID, std::int32_t Source_Folder, std::int32_t Destination_Folder)
{
    const std::string id = std::to_string(DocID);
    std::vector<std::string> names;
    try {
        // Files are taken from, and deleted in, the one folder that holds the
        // document; any other source would delete files the row still names.
        if (GetStringField(Shared().Connection, "select folder_id from document where id=" + id) !=
            std::to_string(Source_Folder))
            return false;
        if (Source_Folder == Destination_Folder)
            return true;
        if (FileIsLink(DocID))
            return MoveRow(DocID, Destination_Folder);
        names = DocumentFileNames(DocID);
    } catch (const std::exception&) {
        return false;
    }

    const std::string sourceDir = Shared().FilesDir + std::to_string(Source_Folder) + "/";
    const std::string destinationDir = Shared().FilesDir + std::to_string(Destination_Folder) + "/";
    // Everything is copied before any source goes, so that a move that fails
    // part-way leaves every file where the unchanged row says it is.
    std::size_t copied = 0;
    try {
        if (!DirectoryExists(destinationDir)) {
            if (!ForceDirectories(destinationDir))
                return false;
            (void)FlushDirectory(Shared().FilesDir);  // the new directory survives a power loss with the row
        }
        // Two folder numbers that reach one directory: the files already lie where the row will say.
        if (!SameFile(sourceDir, destinationDir)) {
            for (const std::string& name : names) {
                CopyFileTo(sourceDir + name, destinationDir + name);
                ++copied;
                ReachedStep("move: copied " + name);
            }
        }
        if (!MoveRow(DocID, Destination_Folder))
            throw std::runtime_error("the document's row could not be changed");
    } catch (const std::exception&) {
        RemoveCopies(names, copied, sourceDir, destinationDir);
        return false;
    }

    // The row names the destination now: whatever happens, the document has moved,
    // and a source that will not go stays behind as a second copy.
    try {
        ReachedStep("move: row changed");
        for (std::size_t i = 0; i < copied; ++i) {
            if (SameFile(sourceDir + names[i], destinationDir + names[i]))
                continue;
            (void)DeleteFileIfExists(sourceDir + names[i]);
            ReachedStep("move: source deleted " + names[i]);
        }
    } catch (const std::exception&) {
    }
    return true;
}

}  // namespace borvik
