#include "store/WatchReview.h"

#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/SharedState.h"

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
    const UnixSeconds modified = WatchedFileTime(row.FileName);
    if (modified == kMissingFileTime) {
        row.Remarks = "File does not exist";
        row.Save = false;
        row.Discard = true;
        return;
    }
    const std::string changed = FormatTime14(modified);
    row.DateChanged = StoredTime(changed);
    row.Discard = false;
    row.Save = changed != row.OriginalTimestamp;
    if (row.DocumentGone)
        row.Remarks = kDocumentGoneRemark;
    else if (row.Save && row.Link)
        row.Remarks = "File is linked - only change time will be updated.";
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
        row.DocumentGone = !OpenedDocumentExists(row.FileID);
        row.DocumentName = row.DocumentGone ? FileNameOf(row.FileName) : GetDocumentName(row.FileID);
        row.DateOpened = StoredTime(row.OpenTimestamp);
        row.DateOriginal = StoredTime(row.OriginalTimestamp);
        row.Link = query.FieldByName2("link").AsInteger() == 1;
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

RefusedUpdates ApplyWatchedRows(const std::vector<TWatchedRow>& rows, TWatchList& list)
{
    list.Clear();
    RefusedUpdates refused;
    for (const TWatchedRow& row : rows) {
        bool decided = row.Save || row.Discard;
        if (row.Save) {
            // Not stored: offered again at the next review.
            switch (CheckInWatchedFile(row.FileID, row.FileName)) {
            case WatchedCheckIn::Stored:
                break;
            case WatchedCheckIn::DocumentGone:
                refused.DocumentGone.push_back(row.FileName);
                continue;
            case WatchedCheckIn::Failed:
                refused.Failed.push_back(row.FileName);
                continue;
            case WatchedCheckIn::SourceChanged:
                // Still being saved: watched again as undecided, so a poll asks about it.
                refused.Changed.push_back(row.FileName);
                decided = false;
                break;
            }
        }
        if (decided) {
            // The rows go before the file they name.
            RemoveWatchListRows(row.FileID, row.FileName);
            if (MayDeleteWatchedFile(row.FileID, row.Link))
                (void)DeleteFileIfExists(row.FileName);
            continue;
        }
        list.WatchFile(row.FileID, row.FileName);
        TWatchedFile& entry = list.WatchedFiles.back();
        entry.FOriginalTimestamp = row.OriginalTimestamp;
        entry.FLink = row.Link;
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
    return text;
}

}  // namespace borvik
