#include "store/DocumentOperations.h"

#include "platform/FileUtils.h"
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

// Which rows have the id of a working copy's name, the document's and the
// history version's (whose ids it shares).
enum class RowsOfTheId { None, OfItsType, OfAnotherType };

// Whether the rest of a working copy's name is the type of the row it was
// made from. A file an editor saved beside the copy in another format, or as
// a backup, stays.
RowsOfTheId RowsOf(const WorkingCopyNameParts& parts)
{
    const std::string id = std::to_string(parts.ID);
    TKXSQLQuery query(Shared().Connection,
                      "select coalesce(type, '') from document where id=" + id +
                          " union all select coalesce(type, '') from document_history where id=" + id,
                      "");
    query.Open();
    if (query.RecordCount() == 0)
        return RowsOfTheId::None;
    for (; !query.Eof(); query.Next())
        if (query.Field(0).AsString() == parts.Type)
            return RowsOfTheId::OfItsType;
    return RowsOfTheId::OfAnotherType;
}

// Whether a file of a working copy's name is the program's own copy: one of
// the type of the document or version with its id, or, when no row has the
// id any longer (the document or version was removed), exactly a copy as the
// program made it. Nothing else shows a name of that form, which a user's
// save in another format beside a removed document's copy has as well, to be
// the program's.
bool ProgramsOwnCopy(const WorkingCopyNameParts& parts, const std::string& path)
{
    switch (RowsOf(parts)) {
    case RowsOfTheId::OfItsType:
        return true;
    case RowsOfTheId::OfAnotherType:
        return false;
    case RowsOfTheId::None:
        break;
    }
    return IsWorkingCopyAsMade(path);
}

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
// names (ProgramsOwnCopy). A file a WATCHLIST row names waits for the review
// at the next start; one a document names (a linked document's file) is the
// user's.
void DeleteStaleCopies(const std::string& directory, NamedFiles& named)
{
    const std::string base = WithTrailingSlash(directory);
    const std::string mask = std::string(TempFilePrefix) + "*";
    for (const std::string& name : ListFilesByMask(base, mask)) {
        const std::optional<WorkingCopyNameParts> parts = ParseWorkingCopyName(name);
        if (!parts)
            continue;
        const std::string path = base + name;
        if (!ProgramsOwnCopy(*parts, path))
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
