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

UnixSeconds WatchedFileTime(const std::string& FileName)
{
    struct stat info {};
    if (FileName.empty() || ::stat(FileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return kMissingFileTime;
    return static_cast<UnixSeconds>(info.st_mtime);
}

void TWatchList::WatchFile(std::int32_t FileID, const std::string& FileName)
{
    TWatchedFile entry;
    entry.FFileID = FileID;
    entry.FFileName = FileName;
    entry.SeenTime = WatchedFileTime(FileName);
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
    return DoSQL(Shared().Connection, "INSERT INTO WATCHLIST (FILE_ID, FILE_NAME, ORIG_TS, OPEN_TS, LINK) VALUES (" +
                                          std::to_string(FileID) + ", '" + SafeString(FileName) + "', '" +
                                          entry.FOriginalTimestamp + "', '" + Now14() + "', " +
                                          (entry.FLink ? "1" : "0") + ")");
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

void TWatchList::RemoveFile(std::int32_t FileID, const std::string& FileName)
{
    RemoveWatchListRows(FileID, FileName);
    UnwatchFile(FileID, FileName);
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
    const UnixSeconds now = WatchedFileTime(entry.FFileName);
    // The same second always reads as the same local time within a run.
    if (now != entry.SeenTime || entry.SeenText.empty()) {
        entry.SeenTime = now;
        entry.SeenText = FormatTime14(now);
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

void RemoveWatchListRows(std::int32_t FileID, const std::string& FileName)
{
    (void)DoSQL(Shared().Connection, "DELETE FROM WATCHLIST WHERE FILE_ID = " + std::to_string(FileID) +
                                         " AND FILE_NAME = '" + SafeString(FileName) + "'");
}

bool MayDeleteWatchedFile(std::int32_t FileID, bool recordedLink)
{
    return !recordedLink && !FileIsLink(FileID);
}

}  // namespace borvik
