#pragma once

#include <string>

// What shows a working copy to be the program's own once no row has its id
// any more: a record, made when the copy was written, of its real path and
// of the identity, size and times it had then (table WORKING_COPY). A file
// under that path that is no longer exactly so was changed or replaced by
// someone else, and is theirs.

namespace borvik {

// Records the working copy just written at Path. A record that cannot be
// written is left out: the copy then merely outlasts its document.
void RecordWorkingCopy(const std::string& Path);

// Whether the file at Path is exactly a working copy as the program made it.
// A database error reaches the caller.
[[nodiscard]] bool IsWorkingCopyAsMade(const std::string& Path);

// Forgets the records whose file is gone or is no longer as made, so that
// they never vouch for a file that takes the name later. A database error
// reaches the caller.
void ForgetCopiesNoLongerAsMade();

}  // namespace borvik
