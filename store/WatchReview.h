#pragma once

#include "platform/LocalTime.h"
#include "store/WatchList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace borvik {

// One WATCHLIST row as the review of left-over working copies shows it. Save
// and Discard are the user's decision and are never both set; both clear
// leaves the file undecided.
struct TWatchedRow {
    bool Save = false;
    bool Discard = false;
    std::int32_t FileID = 0;
    std::string FileName;      // the whole path, however long
    // The document's name; the file's own name when the document opened is
    // no longer in the cabinet, so that the row never shows a blank.
    std::string DocumentName;
    bool DocumentGone = false;  // the document opened is no longer in the cabinet
    std::optional<DateTimeDays> DateOpened;
    std::optional<DateTimeDays> DateOriginal;
    std::optional<DateTimeDays> DateChanged;  // nothing when the file does not exist
    std::string Remarks;
    std::string OriginalTimestamp;  // ORIG_TS as stored
    std::string OpenTimestamp;      // OPEN_TS as stored
    bool Link = false;              // the row's LINK
    // ORIG_MTIME, ORIG_MTIME_NSEC and ORIG_SIZE: the file's state when
    // watching began; nothing for a row written by an earlier build.
    std::optional<WatchedFileState> OriginalState;
    // The file as the review read it, which the user's decision is about:
    // discarding deletes it only while it is still so; nothing when it did not exist.
    std::optional<FileState> ReadState;
};

// The remark of a row whose document is no longer in the cabinet.
extern const char* const kDocumentGoneRemark;

// The rows of WATCHLIST in the order the database gives them, each with its
// initial decision: a missing file starts as discard ("File does not exist"),
// a changed one as update (a linked one with a remark), an unchanged one
// undecided. A file whose document is no longer in the cabinet starts
// undecided, so that Apply keeps it, and says why in its remark (unless it is
// missing): there is no document to update.
[[nodiscard]] std::vector<TWatchedRow> ReadWatchedRows();

// A click on the row's "Update" or "Discard" box: flips it and clears the other
// when both would be set.
void ToggleSave(TWatchedRow& row);
void ToggleDiscard(TWatchedRow& row);
// Mode 1 marks every row for update, 2 every row for discarding; any other mode changes nothing.
void ToggleAllRows(std::vector<TWatchedRow>& rows, std::int32_t Mode);

// The paths of a review's decisions that were not carried out; their files and rows are kept.
struct RefusedUpdates {
    std::vector<std::string> Failed;        // the check-in answered false
    std::vector<std::string> DocumentGone;  // the document opened is no longer in the cabinet
    std::vector<std::string> Changed;       // changed while it was read: watched again, not stored
    // An error (the database held by another program past the wait) stopped
    // the walk: Error is its message, Unfinished the row it met and every later one.
    std::string Error;
    std::vector<std::string> Unfinished;
    [[nodiscard]] bool Empty() const
    {
        return Failed.empty() && DocumentGone.empty() && Changed.empty() && Error.empty() && Unfinished.empty();
    }
};

// Applies the decisions after the review: the in-memory list is emptied but
// for its answered copies (which no row names), then
// an update checks the file in, only into the document it was opened from,
// and when that worked deletes its rows and (not for a link) the file; a
// discard deletes the rows and the file; either deletes the file only while it
// is the one decided on (TWatchList::SettleFile); an undecided file is watched again
// with its original and opening times, its row kept. A file whose rows cannot
// be deleted is kept, and watched as a PendingRemoval until they are. An
// error stops the walk without raising: the row it met and every later one
// keep their rows, and those whose file is there are watched again. Answers
// what was not carried out.
[[nodiscard]] RefusedUpdates ApplyWatchedRows(const std::vector<TWatchedRow>& rows, TWatchList& list);

// The box that tells which decisions of a review were not carried out; empty when all were.
[[nodiscard]] std::string FailedReviewMessage(const RefusedUpdates& refused);

}  // namespace borvik
