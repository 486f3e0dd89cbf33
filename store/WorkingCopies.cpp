#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/InterruptedTemporaries.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <algorithm>

namespace borvik {

namespace {

// Deletes the working copies in one directory that no WATCHLIST row names;
// a named one waits for the review at the next start.
void DeleteStaleCopies(const std::string& directory)
{
    const std::string base = WithTrailingSlash(directory);
    const std::string mask = std::string(TempFilePrefix) + "*";
    for (const std::string& name : ListFilesByMask(base, mask)) {
        const std::string path = base + name;
        if (GetIntegerField(Shared().Connection,
                            "select file_id from watchlist where file_name='" + SafeString(path) + "'") == 0)
            (void)DeleteFileIfExists(path);
    }
}

}  // namespace

void RemoveFileFromWatchListTable(std::int32_t File_ID)
{
    (void)DoSQL(Shared().Connection, "DELETE FROM WATCHLIST WHERE FILE_ID = " + std::to_string(File_ID));
}

void CleanupTempFiles()
{
    RemoveInterruptedTemporaries();
    DeleteStaleCopies(GetBorvikTempDir());
    DeleteStaleCopies(SystemTempDir());
}

void OpenExternalFile(const std::string& FileName)
{
    std::string path = FileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    (void)UI().OpenWithDesktop(path);  // whether it opened is not reported
}

}  // namespace borvik
