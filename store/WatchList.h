#pragma once

#include "platform/FileState.h"
#include "platform/FileUtils.h"
#include "platform/MonotonicClock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace borvik {

// What decides whether a watched file changed: its modification time as an
// instant, to the nanosecond where the file system keeps it, and its size. A
// path that does not exist or names a directory reads as kMissingFileTime and
// size 0.
struct WatchedFileState {
    UnixSeconds Modified = kMissingFileTime;
    std::int64_t Nanoseconds = 0;  // within the second
    std::int64_t Size = 0;
    // False for a state recorded by an earlier build, which kept whole
    // seconds: it is compared to the second.
    bool ToTheNanosecond = true;
    bool operator==(const WatchedFileState& other) const
    {
        return Modified == other.Modified && Size == other.Size &&
               (!ToTheNanosecond || !other.ToTheNanosecond || Nanoseconds == other.Nanoseconds);
    }
    bool operator!=(const WatchedFileState& other) const { return !(*this == other); }
};

// The file's state now: one status lookup.
[[nodiscard]] WatchedFileState WatchedStateOf(const std::string& FileName);
// The watched part of a file's whole state.
[[nodiscard]] WatchedFileState WatchedStateFrom(const FileState& state);
// A file's modification time to the second, as the watch list reads it: a
// path that does not exist or names a directory reads as kMissingFileTime.
[[nodiscard]] UnixSeconds WatchedFileTime(const std::string& FileName);

// Whether a watched file whose state is `now` has changed since watching
// began: against the state recorded then; a row written by an earlier build
// has only the local-time text, which is compared as that build did.
[[nodiscard]] bool ChangedSinceWatched(const WatchedFileState& now, const std::optional<WatchedFileState>& original,
                                       const std::string& originalTimestamp);

// A file whose fate is decided (stored or discarded) but whose WATCHLIST row
// could not be removed: the file stays as long as a row names it, and the poll
// removes the row from RetryAt on, then the file.
struct PendingRemoval {
    bool DeleteFile = false;  // false for the user's own file (a linked document's)
    MonotonicTime RetryAt;
    std::optional<FileState> Decided;  // the file as it was when its fate was decided
};

// How long after a failed removal of its row a settled file's row is tried
// again: the database waits five seconds for another program each time.
constexpr std::chrono::seconds kRowRemovalRetry {60};

// One opened file that the program watches for changes: a working copy, or the
// external file of a linked document.
struct TWatchedFile {
    std::int32_t FID = 0;            // unused; stays 0
    std::string FFileName;           // the full path, never cut
    std::int32_t FFileID = 0;        // the document id
    std::string FOriginalTimestamp;  // modification time when watching began, "YYYYMMDDHHNNSS"
    // The file's state when watching began, which decides whether it changed;
    // nothing for a row an earlier build wrote with FOriginalTimestamp alone.
    std::optional<WatchedFileState> FOriginalState;
    // The document was a link when watching began: the file is the user's own
    // and the watch list never deletes it, even once the document is gone.
    bool FLink = false;
    // Set once its fate is decided but its row could not be removed.
    std::optional<PendingRemoval> Removal;
    // Set once its question is answered and its rows are gone: the file as it
    // was then. The file was deleted, or stays exactly so; a file saved under
    // the name since is asked about again (AnsweredCopies.h).
    std::optional<FileState> Answered;
    // For a row of an earlier build: the last modification time a poll read
    // and its 14-digit form, so that an unchanged file costs one status lookup
    // and no time conversion.
    UnixSeconds SeenTime = kMissingFileTime;
    std::string SeenText;
};

// The in-memory list of opened files, in the order they were opened, mirrored
// row by row in the table WATCHLIST. The same document opened twice gives two
// entries (and two rows).
class TWatchList {
public:
    // Appends an entry whose recorded time is the file's modification time now.
    void WatchFile(std::int32_t FileID, const std::string& FileName);
    // Inserts the WATCHLIST row of the entry WatchFile has just appended; call
    // it right after WatchFile. Answers the empty text, or the database's
    // message when the row could not be written: the caller then takes the
    // entry back, since nothing would keep the file past the clean-up at close.
    [[nodiscard]] std::string AddFile(std::int32_t FileID, const std::string& FileName);
    // Forgets the first entry of exactly this document and path; the table is not touched.
    void UnwatchFile(std::int32_t FileID, const std::string& FileName);
    // Deletes the WATCHLIST rows of this document and path, then forgets the
    // entry. Rows of another copy of the same document stay, so its changes
    // still reach the next review. Answers the empty text, or the database's
    // message when the rows could not be deleted: the entry then stays.
    [[nodiscard]] std::string RemoveFile(std::int32_t FileID, const std::string& FileName);
    // Settles the entry at `index` once its fate is decided (stored or
    // discarded) about the file in the state `decided`: its rows go first,
    // then, when `deleteFile`, the file, and only while it is still exactly in
    // that state (DeleteIfUnchanged). A file to be deleted is recorded as
    // answered before its rows go and stays on the list as Answered, so that
    // a save under its name, later in the run or after it, is asked about
    // again; any other entry goes. When the rows cannot go, the file and the
    // entry stay and the entry waits as a PendingRemoval, so that no row ever
    // names a deleted file. A file that is not in the state decided on (saved
    // again meanwhile, or no state known: `decided` empty while the file is
    // there) is not deleted but watched again, changed since the decision.
    // Answers whether the entry is gone from the list.
    [[nodiscard]] bool SettleFile(std::size_t index, bool deleteFile, const std::optional<FileState>& decided);
    // Watches the Answered entry at `index` again as an ordinary one, changed
    // since the decision, so that its new save is asked about.
    void Reopen(std::size_t index);
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(WatchedFiles.size()); }
    // The document's folder; 0 when the document no longer exists.
    [[nodiscard]] std::int32_t FolderID(std::int32_t FileID) const;
    // Forgets every entry; the table is not touched.
    void Clear() { WatchedFiles.clear(); }
    // Forgets every entry but the Answered ones, which no WATCHLIST row names.
    void ClearAllButAnswered();
    // Whether this document's file at exactly this path is watched already (a
    // linked document opened again: working copies each get a name of their own).
    [[nodiscard]] bool IsWatched(std::int32_t FileID, const std::string& FileName) const;

    // Whether the entry's file now has another modification time or size than
    // when watching began (a deleted file always has), for an entry with a
    // PendingRemoval whether its row is due to be tried again, for an Answered
    // one whether a file other than the one decided on is under its name:
    // either way the poll has something to do. One status lookup at most.
    [[nodiscard]] bool HasChanged(std::size_t index);
    // The first entry from `from` on that HasChanged; nothing when none is.
    [[nodiscard]] std::optional<std::size_t> NextChanged(std::size_t from);

    std::vector<TWatchedFile> WatchedFiles;
};

// What the open tells the user when AddFile failed with `error`: the document
// was not opened, since its changes could not have been saved back.
[[nodiscard]] std::string UnwatchedOpenMessage(const std::string& error);

// Whether the document a file was opened from is still in the cabinet. Its
// id is enough: a new document never gets an id that a WATCHLIST row names,
// and every watched file has its row (an open whose row cannot be written is
// taken back). The times of the rows are local times, which a change of time
// zone or the end of summer time moves back, so they decide nothing here.
[[nodiscard]] bool OpenedDocumentExists(std::int32_t FileID);

enum class WatchedCheckIn { Stored, DocumentGone, SourceChanged, Failed };
// Saves a watched file back into the document it was opened from, and only
// into that one: DocumentGone, with nothing written, when that document is no
// longer in the cabinet; SourceChanged when the check-in was refused because the
// file changed while it was read (an editor still saving it), so it is worth
// asking about again; Failed when the check-in answered false for another reason.
// On Stored, `stored` receives the state of the file that was stored, or
// nothing when the file changed around the check-in and which save went in is
// not known.
[[nodiscard]] WatchedCheckIn CheckInWatchedFile(std::int32_t FileID, const std::string& FileName,
                                                std::optional<FileState>* stored = nullptr);

// Inserts the WATCHLIST row of document FileID's file FileName, watched since
// it was in the state `original` (nothing: unknown, so that any state reads
// as changed). Answers the empty text, or the database's message.
[[nodiscard]] std::string InsertWatchListRow(std::int32_t FileID, const std::string& FileName,
                                             const std::optional<WatchedFileState>& original, bool link);

// Deletes the WATCHLIST rows of one opened copy (document id and path);
// answers the empty text, or the database's message when they could not be.
[[nodiscard]] std::string RemoveWatchListRows(std::int32_t FileID, const std::string& FileName);

// Whether the watch list may delete this file after its fate is decided: never
// the file of a linked document, whether the link was recorded when watching
// began or the document is a link now.
[[nodiscard]] bool MayDeleteWatchedFile(std::int32_t FileID, bool recordedLink);

}  // namespace borvik
