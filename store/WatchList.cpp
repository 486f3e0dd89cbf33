#include "store/WatchList.h"

#include "platform/FileState.h"
#include "platform/LocalTime.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace borvik {

WatchedFileState WatchedStateOf(const std::string& FileName)
{
    struct stat info {};
    if (FileName.empty() || ::stat(FileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return {};
    return {static_cast<UnixSeconds>(info.st_mtime), static_cast<std::int64_t>(info.st_size)};
}

UnixSeconds WatchedFileTime(const std::string& FileName)
{
    return WatchedStateOf(FileName).Modified;
}

bool ChangedSinceWatched(const WatchedFileState& now, const std::optional<WatchedFileState>& original,
                         const std::string& originalTimestamp)
{
    if (original)
        return now != *original;
    return FormatTime14(now.Modified) != originalTimestamp;
}

void TWatchList::WatchFile(std::int32_t FileID, const std::string& FileName)
{
    TWatchedFile entry;
    entry.FFileID = FileID;
    entry.FFileName = FileName;
    entry.FOriginalState = WatchedStateOf(FileName);
    entry.SeenTime = entry.FOriginalState->Modified;
    entry.SeenText = FormatTime14(entry.SeenTime);
    entry.FOriginalTimestamp = entry.SeenText;
    WatchedFiles.push_back(std::move(entry));
}

std::string TWatchList::AddFile(std::int32_t FileID, const std::string& FileName)
{
    if (WatchedFiles.empty())
        throw std::logic_error("A watch-list row is written only for the entry just watched");
    TWatchedFile& entry = WatchedFiles.back();
    entry.FLink = FileIsLink(FileID);
    const std::optional<WatchedFileState>& state = entry.FOriginalState;
    // ORIG_TS as it always was; the instant and the size beside it decide.
    return DoSQL(Shared().Connection,
                 "INSERT INTO WATCHLIST (FILE_ID, FILE_NAME, ORIG_TS, OPEN_TS, LINK, ORIG_MTIME, ORIG_SIZE) VALUES (" +
                     std::to_string(FileID) + ", '" + SafeString(FileName) + "', '" + entry.FOriginalTimestamp +
                     "', '" + Now14() + "', " + (entry.FLink ? "1" : "0") + ", " +
                     (state ? std::to_string(state->Modified) : "NULL") + ", " +
                     (state ? std::to_string(state->Size) : "NULL") + ")");
}

std::string UnwatchedOpenMessage(const std::string& error)
{
    return "The document was not opened: Borvik could not add it to its list of watched files, so changes made to "
           "it could not be saved back into the cabinet. Another program may be using the cabinet's database; "
           "please try again in a moment.\n\n" +
           error;
}

void TWatchList::UnwatchFile(std::int32_t FileID, const std::string& FileName)
{
    const auto found = std::find_if(WatchedFiles.begin(), WatchedFiles.end(), [&](const TWatchedFile& entry) {
        return entry.FFileID == FileID && entry.FFileName == FileName;
    });
    if (found != WatchedFiles.end())
        WatchedFiles.erase(found);
}

std::string TWatchList::RemoveFile(std::int32_t FileID, const std::string& FileName)
{
    std::string error = RemoveWatchListRows(FileID, FileName);
    if (error.empty())
        UnwatchFile(FileID, FileName);
    return error;
}

bool TWatchList::SettleFile(std::size_t index, bool deleteFile)
{
    TWatchedFile& entry = WatchedFiles.at(index);
    const WatchedFileState now = WatchedStateOf(entry.FFileName);
    // Saved again while its row was waiting to go: that save is new work, not
    // what was decided on, so it is watched and asked about like any change.
    if (entry.Removal && deleteFile && now != entry.Removal->Decided) {
        entry.FOriginalState = entry.Removal->Decided;
        entry.Removal.reset();
        return false;
    }
    // The rows go before the file they name.
    if (!RemoveWatchListRows(entry.FFileID, entry.FFileName).empty()) {
        if (!entry.Removal)
            entry.Removal = PendingRemoval {deleteFile, 0, now};
        entry.Removal->RetryAt = CurrentTime() + kRowRemovalRetrySeconds;
        return false;
    }
    if (deleteFile)
        (void)DeleteFileIfExists(entry.FFileName);
    WatchedFiles.erase(WatchedFiles.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool TWatchList::IsWatched(std::int32_t FileID, const std::string& FileName) const
{
    return std::any_of(WatchedFiles.begin(), WatchedFiles.end(), [&](const TWatchedFile& entry) {
        return entry.FFileID == FileID && entry.FFileName == FileName;
    });
}

std::int32_t TWatchList::FolderID(std::int32_t FileID) const
{
    return GetIntegerField(Shared().Connection, "select folder_id from document where id=" + std::to_string(FileID));
}

bool TWatchList::HasChanged(std::size_t index)
{
    TWatchedFile& entry = WatchedFiles.at(index);
    if (entry.Removal)
        return CurrentTime() >= entry.Removal->RetryAt;
    const WatchedFileState now = WatchedStateOf(entry.FFileName);
    if (entry.FOriginalState)
        return now != *entry.FOriginalState;
    // A row of an earlier build: the same second always reads as the same
    // local time within a run.
    if (now.Modified != entry.SeenTime || entry.SeenText.empty()) {
        entry.SeenTime = now.Modified;
        entry.SeenText = FormatTime14(now.Modified);
    }
    return entry.SeenText != entry.FOriginalTimestamp;
}

std::optional<std::size_t> TWatchList::NextChanged(std::size_t from)
{
    for (std::size_t i = from; i < WatchedFiles.size(); ++i)
        if (HasChanged(i))
            return i;
    return std::nullopt;
}

bool OpenedDocumentExists(std::int32_t FileID)
{
    return GetIntegerField(Shared().Connection, "select count(*) from document where id=" + std::to_string(FileID)) !=
           0;
}

WatchedCheckIn CheckInWatchedFile(std::int32_t FileID, const std::string& FileName)
{
    if (!OpenedDocumentExists(FileID))
        return WatchedCheckIn::DocumentGone;
    const std::optional<FileState> before = FileStateOf(FileName);
    if (UpdateDocument(GetDocumentFolder(FileID), FileID, FileName))
        return WatchedCheckIn::Stored;
    return before && before != FileStateOf(FileName) ? WatchedCheckIn::SourceChanged : WatchedCheckIn::Failed;
}

std::string RemoveWatchListRows(std::int32_t FileID, const std::string& FileName)
{
    return DoSQL(Shared().Connection, "DELETE FROM WATCHLIST WHERE FILE_ID = " + std::to_string(FileID) +
                                         " AND FILE_NAME = '" + SafeString(FileName) + "'");
}

bool MayDeleteWatchedFile(std::int32_t FileID, bool recordedLink)
{
    return !recordedLink && !FileIsLink(FileID);
}

}  // namespace borvik
