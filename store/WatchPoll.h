#pragma once

#include "store/WatchList.h"

#include <functional>
#include <string>

namespace borvik {

// The question the poll asks about a changed file of document DocID, which is in the cabinet.
[[nodiscard]] std::string FileChangedQuestion(std::int32_t DocID);

// What the user is told, in place of that question, about a changed file
// whose document was removed after it was opened: where the file is kept.
[[nodiscard]] std::string DocumentGoneMessage(const std::string& FileName);
// The box after Yes for a file that changed again while it was being stored.
[[nodiscard]] std::string SourceChangedMessage(const std::string& FileName);

// One poll of the watch list: every entry whose file has changed is asked
// about in turn ("File Changed!": Yes stores it, No discards it, Ignore stops
// watching it for this run) and `reloadDocuments` runs after each Yes or No.
// A file whose document is no longer in the cabinet is not asked about, since
// neither Yes nor No could do it good: the user is told where it is kept and
// it is set aside as Ignore does, for the next start's review.
// After Yes or No the file is deleted only while it is still the one the
// answer was about (the file stored, or the file asked about); one saved
// since is kept and asked about at a later tick, and so is a save under its
// name after it was deleted (TWatchList::SettleFile).
// A file whose rows cannot be deleted after Yes or No is kept and not asked
// about again; a later poll deletes its rows, then the file (PendingRemoval).
// Answers false when a check-in failed: the user has been told, the poll
// stopped at that entry, and its file, rows and entry are all kept.
[[nodiscard]] bool PollWatchList(TWatchList& list, const std::function<void()>& reloadDocuments);

}  // namespace borvik
