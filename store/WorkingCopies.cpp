#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
#include "store/AnsweredCopies.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/InterruptedTemporaries.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"
#include "store/WorkingCopyRecords.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace borvik {

namespace {

// The files that rows name, as written and as real paths: every document's
// ORIGINAL_NAME (a linked document's only file among them) and every watched
// file. Read once, when the first candidate needs them.
class NamedFiles {
public:
    bool Names(const std::string& path)
    {
        if (!paths_) {
            paths_.emplace();
            Add("select original_name from document");
            Add("select file_name from watchlist");
        }
        return paths_->count(path) != 0;
    }

private:
    void Add(const std::string& sql)
    {
        TKXSQLQuery query(Shared().Connection, sql, "");
        query.OpenStreamed([this](const SqliteRow& row) {
            if (row.IsNull(0))
                return;
            const std::string path = row.AsString(0);
            paths_->insert(path);
            if (std::optional<std::string> real = RealPath(path))
                paths_->insert(*real);
        });
    }

    std::optional<std::unordered_set<std::string>> paths_;
};

// Deletes the program's own working copies in one directory that no row
// names: files of a working copy's name, whatever its id and whether a row has
// it, that are exactly as the program wrote them (WorkingCopyRecords.h).
// Anything else under such a name holds someone's work: a copy edited in
// place or saved over, an edited copy of a version, a save in another format
// beside a copy. A file a WATCHLIST row names waits for the review at the next
// start; one a document names (a linked document's file) is the user's.
void DeleteStaleCopies(const std::string& directory, NamedFiles& named)
{
    const std::string base = WithTrailingSlash(directory);
    const std::string mask = std::string(TempFilePrefix) + "*";
    for (const std::string& name : ListFilesByMask(base, mask)) {
        if (!ParseWorkingCopyName(name))
            continue;
        const std::string path = base + name;
        if (!IsWorkingCopyAsMade(path))
            continue;
        const std::optional<std::string> real = RealPath(path);
        if (real && !named.Names(path) && !named.Names(*real))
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
    // Before the stale copies: an answered copy saved again is to be reviewed.
    CarryAnsweredCopies();
    NamedFiles named;
    DeleteStaleCopies(GetBorvikTempDir(), named);
    DeleteStaleCopies(SystemTempDir(), named);
    ForgetCopiesNoLongerAsMade();
}

void OpenExternalFile(const std::string& FileName)
{
    std::string path = FileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    (void)UI().OpenWithDesktop(path);  // whether it opened is not reported
}

}  // namespace borvik
