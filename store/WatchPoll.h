#pragma once

#include "store/WatchList.h"

#include <functional>
#include <string>

namespace borvik {

// The question the poll asks about a changed file of document DocID; a
// document no longer in the cabinet shows no name, in the root folder.
[[nodiscard]] std::string FileChangedQuestion(std::int32_t DocID, bool DocumentGone);

// What the user is told when a file's document was removed after it was opened.
[[nodiscard]] std::string DocumentGoneMessage(const std::string& FileName);
// The box after Yes for a file that changed again while it was being stored.
[[nodiscard]] std::string SourceChangedMessage(const std::string& FileName);

// One poll of the watch list: every entry whose file has changed is asked
// about in turn ("File Changed!": Yes stores it, No discards it, Ignore stops
// watching it for this run) and `reloadDocuments` runs after each Yes or No.
// Yes for a file whose document is gone stores nothing: the user is told and
// the file is set aside as Ignore does, for the next start's review.
// Answers false when a check-in failed: the user has been told, the poll
// stopped at that entry, and its file, rows and entry are all kept.
[[nodiscard]] bool PollWatchList(TWatchList& list, const std::function<void()>& reloadDocuments);

}  // namespace borvik
