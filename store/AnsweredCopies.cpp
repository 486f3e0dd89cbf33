/*
 * Keeps ANSWERED_COPY records through the shared connection and settles them. RecordAnsweredCopy
 * inserts, or replaces on a clash, a row holding the name, id, decided file state as text and a
 * mark of this run. CarryAnsweredCopies first reads every row, then for each one drops the record,
 * retries the guarded deletion, turns the record into a WATCHLIST row, or leaves it for later. A
 * record goes only once its outcome is settled.
 */
#include "store/AnsweredCopies.h"

#include "platform/DeleteIfUnchanged.h"
#include "store/Database.h"
#include "store/SharedState.h"
#include "store/WatchList.h"

#include <optional>
#include <vector>

namespace borvik {

namespace {

std::string Quoted(const std::string& text)
{
    return "'" + SafeString(text) + "'";
}

// What tells this run's records from those of earlier runs.
std::string ThisRun()
{
    // The mark is the count of the run's start time since its clock's epoch, written as text. A
    // row with any other mark came from an earlier start.
    return std::to_string(Shared().RunStarted.time_since_epoch().count());
}

struct AnsweredCopy {
    std::string FileName;
    std::int32_t FileID = 0;
    std::optional<FileState> Decided;
    std::string Run;
};

// All rows are collected before any is acted on, so the deletes in the loop below run while no
// query on this table is open.
std::vector<AnsweredCopy> ReadAnsweredCopies()
{
    std::vector<AnsweredCopy> copies;
    TKXSQLQuery query(Shared().Connection, "select file_name, file_id, file_state, run from answered_copy", "");
    query.OpenStreamed([&](const SqliteRow& row) {
        // A state text that FileStateFromText cannot read leaves Decided empty. Carry then never
        // deletes such a copy and only watches it again with no state.
        copies.push_back({row.AsString(0), row.AsInteger(1), FileStateFromText(row.AsString(2)), row.AsString(3)});
    });
    return copies;
}

bool NamedByWatchListRow(const std::string& path)
{
    return GetIntegerField(Shared().Connection,
                           "select count(*) from watchlist where file_name=" + Quoted(path)) != 0;
}

void Forget(const AnsweredCopy& copy)
{
    (void)DoSQL(Shared().Connection, "delete from answered_copy where file_name=" + Quoted(copy.FileName));
}

void Carry(const AnsweredCopy& copy)
{
    const std::optional<FileState> now = FileStateOf(copy.FileName);
    if (!now) {
        if (copy.Run != ThisRun())
            Forget(copy);
        return;
    }
    if (copy.Decided && *now == *copy.Decided) {
        // When the guarded deletion does not delete (the file changed in between, or the deletion
        // failed), the record stays and the next call tries again.
        if (DeleteIfUnchanged(copy.FileName, *copy.Decided).result == DeletionOutcome::Result::Deleted)
            Forget(copy);
        return;
    }
    // Saved again: the review offers it, changed since the decision. The
    // record goes only once the row that takes its place is in.
    const std::optional<WatchedFileState> decided =
        copy.Decided ? std::optional<WatchedFileState>(WatchedStateFrom(*copy.Decided)) : std::nullopt;
    // An empty result counts as the row being in. On any other result the record stays, so the
    // next call tries again.
    if (InsertWatchListRow(copy.FileID, copy.FileName, decided, false).empty())
        Forget(copy);
}

}  // namespace

std::string RecordAnsweredCopy(std::int32_t FileID, const std::string& FileName, const FileState& Decided)
{
    return DoSQL(Shared().Connection,
                 "INSERT OR REPLACE INTO ANSWERED_COPY (FILE_NAME, FILE_ID, FILE_STATE, RUN) VALUES (" +
                     Quoted(FileName) + ", " + std::to_string(FileID) + ", " + Quoted(FileStateText(Decided)) + ", " +
                     Quoted(ThisRun()) + ")");
}

void CarryAnsweredCopies()
{
    for (const AnsweredCopy& copy : ReadAnsweredCopies()) {
        // A WATCHLIST row that already names the file takes precedence, so that copy is neither
        // deleted nor watched a second time.
        if (NamedByWatchListRow(copy.FileName))
            Forget(copy);
        else
            Carry(copy);
    }
}

}  // namespace borvik
