#include "store/WatchReview.h"

#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/SharedState.h"

#include <exception>

namespace borvik {

const char* const kDocumentGoneRemark = "Document is no longer in the cabinet";

namespace {

// A stored time that cannot be read shows as an empty cell rather than
// keeping the user from the review.
std::optional<DateTimeDays> StoredTime(const std::string& text)
{
    try {
        return DateTimeFromString(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

void SetInitialDecision(TWatchedRow& row)
{
    const WatchedFileState now = WatchedStateOf(row.FileName);
    if (now.Modified == kMissingFileTime) {
        row.Remarks = "File does not exist";
        row.Save = false;
        row.Discard = true;
        return;
    }
    row.DateChanged = StoredTime(FormatTime14(now.Modified));
    row.Discard = false;
    row.Save = ChangedSinceWatched(now, row.OriginalState, row.OriginalTimestamp);
    if (row.DocumentGone) {
        // Nothing to update: kept, so that Apply goes through and the edits stay.
        row.Save = false;
        row.Remarks = kDocumentGoneRemark;
    } else if (row.Save && row.Link) {
        row.Remarks = "File is linked - only change time will be updated.";
    }
}

// ORIG_MTIME and ORIG_SIZE, when the row has them.
std::optional<WatchedFileState> RecordedState(const TKXSQLQuery& query)
{
    const SqlValue& modified = query.FieldByName2("orig_mtime");
    const SqlValue& nanoseconds = query.FieldByName2("orig_mtime_nsec");
    const SqlValue& size = query.FieldByName2("orig_size");
    if (modified.IsNull() || size.IsNull())
        return std::nullopt;
    // A row of an earlier build kept whole seconds.
    return WatchedFileState {modified.AsLargeInt(), nanoseconds.IsNull() ? 0 : nanoseconds.AsLargeInt(),
                             size.AsLargeInt(), !nanoseconds.IsNull()};
}

}  // namespace

std::vector<TWatchedRow> ReadWatchedRows()
{
    TKXSQLQuery query(Shared().Connection, "select * from watchlist", "qryWatched");
    query.Open();
    std::vector<TWatchedRow> rows;
    rows.reserve(query.RecordCount());
    for (query.First(); !query.Eof(); query.Next()) {
        TWatchedRow row;
        row.FileID = query.FieldByName2("file_id").AsInteger();
        row.FileName = query.FieldByName2("file_name").AsString();
        row.OriginalTimestamp = query.FieldByName2("orig_ts").AsString();
        row.OpenTimestamp = query.FieldByName2("open_ts").AsString();
        row.OriginalState = RecordedState(query);
        row.DocumentGone = !OpenedDocumentExists(row.FileID);
        row.DocumentName = row.DocumentGone ? FileNameOf(row.FileName) : GetDocumentName(row.FileID);
        row.DateOpened = StoredTime(row.OpenTimestamp);
        row.DateOriginal = StoredTime(row.OriginalTimestamp);
        row.Link = query.FieldByName2("link").AsInteger() == 1;
        row.ReadState = FileStateOf(row.FileName);
        SetInitialDecision(row);
        rows.push_back(std::move(row));
    }
    return rows;
}

void ToggleSave(TWatchedRow& row)
{
    row.Save = !row.Save;
    if (row.Save && row.Discard)
        row.Discard = false;
}

void ToggleDiscard(TWatchedRow& row)
{
    row.Discard = !row.Discard;
    if (row.Save && row.Discard)
        row.Save = false;
}

void ToggleAllRows(std::vector<TWatchedRow>& rows, std::int32_t Mode)
{
    if (Mode != 1 && Mode != 2)
        return;
    for (TWatchedRow& row : rows) {
        row.Save = Mode == 1;
        row.Discard = Mode == 2;
    }
}

namespace {

// An undecided file goes back on the watch list as it was recorded; its row
// stays. One whose document is gone is not watched: the review has just said
// why its changes cannot go back, and it offers the file again at the next start.
void WatchAgain(const TWatchedRow& row, TWatchList& list)
{
    if (row.DocumentGone)
        return;
    list.WatchFile(row.FileID, row.FileName);
    TWatchedFile& entry = list.WatchedFiles.back();
    entry.FOriginalTimestamp = row.OriginalTimestamp;
    entry.FOriginalState = row.OriginalState;
    entry.FLink = row.Link;
}

void ApplyWatchedRow(const TWatchedRow& row, TWatchList& list, RefusedUpdates& refused)
{
    if (!row.Save && !row.Discard) {
        WatchAgain(row, list);
        return;
    }
    // Asked before anything is written, so that an error leaves the row as it was.
    const bool deleteFile = MayDeleteWatchedFile(row.FileID, row.Link);
    // A discard throws away the file the user saw in the review; an update
    // what was stored.
    std::optional<FileState> decided = row.ReadState;
    if (row.Save) {
        // Not stored: offered again at the next review.
        switch (CheckInWatchedFile(row.FileID, row.FileName, &decided)) {
        case WatchedCheckIn::Stored:
            break;
        case WatchedCheckIn::DocumentGone:
            refused.DocumentGone.push_back(row.FileName);
            return;
        case WatchedCheckIn::Failed:
            refused.Failed.push_back(row.FileName);
            return;
        case WatchedCheckIn::SourceChanged:
            // Still being saved: watched again as undecided, so a poll asks about it.
            refused.Changed.push_back(row.FileName);
            WatchAgain(row, list);
            return;
        }
    }
    list.WatchFile(row.FileID, row.FileName);
    list.WatchedFiles.back().FLink = row.Link;
    (void)list.SettleFile(list.WatchedFiles.size() - 1, deleteFile, decided);
}

}  // namespace

RefusedUpdates ApplyWatchedRows(const std::vector<TWatchedRow>& rows, TWatchList& list)
{
    list.ClearAllButAnswered();
    RefusedUpdates refused;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            ApplyWatchedRow(rows[i], list, refused);
        } catch (const std::exception& e) {
            // Nothing of this row was written: it and the rows after it keep
            // their rows, and those with a file are watched on.
            refused.Error = e.what();
            for (std::size_t later = i; later < rows.size(); ++later) {
                refused.Unfinished.push_back(rows[later].FileName);
                if (FileExists(rows[later].FileName))
                    WatchAgain(rows[later], list);
            }
            break;
        }
    }
    return refused;
}

namespace {

// One paragraph of the box: what happened, then the paths it happened to.
void AddParagraph(std::string& text, const std::string& lead, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    if (!text.empty())
        text += "\n\n";
    text += lead;
    for (const std::string& path : paths)
        text += "\n" + path;
}

}  // namespace

std::string FailedReviewMessage(const RefusedUpdates& refused)
{
    std::string text;
    AddParagraph(text,
                 "Error copying changed document back to the cabinet. Is the file locked?\n\n"
                 "These files were kept and will be offered again at the next review:",
                 refused.Failed);
    AddParagraph(text,
                 "The documents these files were opened from are no longer in the cabinet, so their changes cannot "
                 "be saved back. The files were kept and will be offered again at the next review:",
                 refused.DocumentGone);
    AddParagraph(text,
                 "These files changed again while they were being saved back, so nothing was stored. They were kept "
                 "and are watched again:",
                 refused.Changed);
    if (!refused.Error.empty())
        AddParagraph(text,
                     "Borvik could not carry out the rest of the decisions: " + refused.Error +
                         "\n\nThese files were left as they were and will be offered again at the next review; "
                         "those that are still there are watched again meanwhile:",
                     refused.Unfinished);
    return text;
}

}  // namespace borvik
