#include "store/WatchList.h"

#include "platform/DeleteIfUnchanged.h"
#include "platform/FileState.h"
#include "platform/LocalTime.h"
#include "store/AnsweredCopies.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "store/StepHook.h"

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace borvik {

WatchedFileState WatchedStateOf(const std::string& FileName)
{
    struct stat info {};
    if (FileName.empty() || ::stat(FileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return {};
    return WatchedStateFrom(FileStateFrom(info));
}

WatchedFileState WatchedStateFrom(const FileState& state)
{
    constexpr std::int64_t kBillion = 1000000000;
    // Floored, so that an instant before 1970 keeps its second.
    std::int64_t seconds = state.modified / kBillion;
    std::int64_t nanoseconds = state.modified % kBillion;
    if (nanoseconds < 0) {
        nanoseconds += kBillion;
        --seconds;
    }
    return {static_cast<UnixSeconds>(seconds), nanoseconds, static_cast<std::int64_t>(state.size)};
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
    return InsertWatchListRow(FileID, FileName, entry.FOriginalState, entry.FLink);
}

std::string InsertWatchListRow(std::int32_t FileID, const std::string& FileName,
                               const std::optional<WatchedFileState>& original, bool link)
{
    // Unknown, it is recorded as a file that never was, which no file equals.
    const WatchedFileState state = original.value_or(WatchedFileState {});
    // ORIG_TS as it always was; the instant and the size beside it decide.
    return DoSQL(Shared().Connection,
                 "INSERT INTO WATCHLIST (FILE_ID, FILE_NAME, ORIG_TS, OPEN_TS, LINK, ORIG_MTIME, ORIG_SIZE, "
                 "ORIG_MTIME_NSEC) VALUES (" +
                     std::to_string(FileID) + ", '" + SafeString(FileName) + "', '" + FormatTime14(state.Modified) +
                     "', '" + Now14() + "', " + (link ? "1" : "0") + ", " + std::to_string(state.Modified) + ", " +
                     std::to_string(state.Size) + ", " +
                     (state.ToTheNanosecond ? std::to_string(state.Nanoseconds) : "NULL") + ")");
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

namespace {

// Watched again as an ordinary entry, changed since the decision: its rows
// stay, or its answered record carries it.
void WatchAgainAsChanged(TWatchedFile& entry, const std::optional<FileState>& decided)
{
    entry.Removal.reset();
    entry.Answered.reset();
    entry.FOriginalState = decided ? std::optional<WatchedFileState>(WatchedStateFrom(*decided))
                                   : std::optional<WatchedFileState>(WatchedFileState {});
}

}  // namespace

bool TWatchList::SettleFile(std::size_t index, bool deleteFile, const std::optional<FileState>& decided)
{
    TWatchedFile& entry = WatchedFiles.at(index);
    const std::optional<FileState> now = FileStateOf(entry.FFileName);
    // Saved again since the decision, or what it was about is not known: that
    // file is new work, not what was decided on, so it is watched and asked
    // about like any change. A file that was missing then and is missing now
    // has nothing to delete.
    if (deleteFile && now && (!decided || *now != *decided)) {
        WatchAgainAsChanged(entry, decided);
        return false;
    }
    ReachedStep("watch list: decided");
    const auto wait = [&] {
        if (!entry.Removal)
            entry.Removal = PendingRemoval {deleteFile, {}, decided};
        entry.Removal->RetryAt = MonotonicNow() + kRowRemovalRetry;
        return false;
    };
    // A later save under the name reaches the next start's review through
    // this record, should the run end before it is asked about.
    if (deleteFile && decided && !RecordAnsweredCopy(entry.FFileID, entry.FFileName, *decided).empty())
        return wait();
    // The rows go before the file they name.
    if (!RemoveWatchListRows(entry.FFileID, entry.FFileName).empty())
        return wait();
    entry.Removal.reset();
    if (!deleteFile || !decided) {
        WatchedFiles.erase(WatchedFiles.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }
    const DeletionOutcome outcome = DeleteIfUnchanged(entry.FFileName, *decided);
    if (outcome.result == DeletionOutcome::Result::Changed && outcome.keptAs == entry.FFileName) {
        // Saved while it was being deleted: kept, and asked about.
        WatchAgainAsChanged(entry, decided);
        return false;
    }
    // Gone, or kept exactly as decided when it cannot be deleted: either way
    // a save under its name from now on is asked about.
    entry.Answered = decided;
    return false;
}

void TWatchList::Reopen(std::size_t index)
{
    TWatchedFile& entry = WatchedFiles.at(index);
    WatchAgainAsChanged(entry, entry.Answered);
}

void TWatchList::ClearAllButAnswered()
{
    WatchedFiles.erase(std::remove_if(WatchedFiles.begin(), WatchedFiles.end(),
                                      [](const TWatchedFile& entry) { return !entry.Answered; }),
                       WatchedFiles.end());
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
        return MonotonicNow() >= entry.Removal->RetryAt;
    if (entry.Answered) {
        const std::optional<FileState> now = FileStateOf(entry.FFileName);
        return now && *now != *entry.Answered;
    }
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

WatchedCheckIn CheckInWatchedFile(std::int32_t FileID, const std::string& FileName, std::optional<FileState>* stored)
{
    if (!OpenedDocumentExists(FileID))
        return WatchedCheckIn::DocumentGone;
    const std::optional<FileState> before = FileStateOf(FileName);
    const bool done = UpdateDocument(GetDocumentFolder(FileID), FileID, FileName);
    const std::optional<FileState> after = FileStateOf(FileName);
    if (done) {
        // The same before and after: the check-in, which read it in between, stored exactly that file.
        if (stored)
            *stored = before && before == after ? before : std::nullopt;
        return WatchedCheckIn::Stored;
    }
    return before && before != after ? WatchedCheckIn::SourceChanged : WatchedCheckIn::Failed;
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
