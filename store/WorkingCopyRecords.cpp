/*
 * Keeps the table WORKING_COPY of the working copies the program wrote. RecordWorkingCopy stores a
 * copy's real path with a text of its identity, size and times. IsWorkingCopyAsMade compares a
 * file's present text with the stored one, and ForgetCopiesNoLongerAsMade drops each record whose
 * file no longer matches. All three resolve paths with RealPath and read states with StateText, so
 * a file is compared in the form it was stored in.
 */
#include "store/WorkingCopyRecords.h"

#include "platform/FileState.h"
#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/SharedState.h"

#include <optional>
#include <sys/stat.h>
#include <vector>

namespace borvik {

namespace {

// The plain file's identity, size and times as text; nothing for anything else.
std::optional<std::string> StateText(const std::string& path)
{
    // lstat does not follow a symbolic link, so a link, a directory or a missing path each answer
    // nothing.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStateText(FileStateFrom(info));
}

std::string Quoted(const std::string& text)
{
    return "'" + SafeString(text) + "'";
}

}  // namespace

// Records and looks go by the real path, so that they agree however the
// cabinet's path is written.
void RecordWorkingCopy(const std::string& Path)
{
    const std::optional<std::string> real = RealPath(Path);
    const std::optional<std::string> state = real ? StateText(*real) : std::nullopt;
    if (!state)
        return;
    (void)DoSQL(Shared().Connection, "INSERT OR REPLACE INTO WORKING_COPY (FILE_NAME, FILE_STATE) VALUES (" +
                                         Quoted(*real) + ", " + Quoted(*state) + ")");
}

bool IsWorkingCopyAsMade(const std::string& Path)
{
    const std::optional<std::string> real = RealPath(Path);
    const std::optional<std::string> state = real ? StateText(*real) : std::nullopt;
    // True only when the present state text equals the text stored for the real path; a path that
    // cannot be resolved, or is not a plain file, answers false without a query.
    return state && GetStringField(Shared().Connection, "select file_state from working_copy where file_name=" +
                                                            Quoted(*real)) == *state;
}

void ForgetCopiesNoLongerAsMade()
{
    // The paths are gathered first and deleted only after the streamed select has run through, so
    // the table is not changed under the open read.
    std::vector<std::string> stale;
    TKXSQLQuery query(Shared().Connection, "select file_name, file_state from working_copy", "");
    query.OpenStreamed([&](const SqliteRow& row) {
        const std::string path = row.AsString(0);
        // StateText answers nothing for a file that is gone or no longer a plain file, which never
        // equals the stored text, so such records are dropped too.
        if (StateText(path) != std::optional<std::string>(row.AsString(1)))
            stale.push_back(path);
    });
    for (const std::string& path : stale)
        (void)DoSQL(Shared().Connection, "delete from working_copy where file_name=" + Quoted(path));
}

}  // namespace borvik
