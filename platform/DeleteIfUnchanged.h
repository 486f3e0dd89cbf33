#pragma once

#include "FileState.h"

#include <functional>
#include <string>

namespace borvik {

// What became of a file that was to be deleted only while it was unchanged.
struct DeletionOutcome {
    enum class Result {
        Deleted,  // it was still the expected file and is gone now, or it was gone already
        Changed,  // it was another file, or the same one changed: kept, under `keptAs`
        Failed,   // it could not be moved or deleted (say, no permission): kept, under `keptAs`
    };
    Result result = Result::Failed;
    // Where the file lies when it was kept: the path itself, or, when it could
    // not go back there (another file took the path meanwhile, or the file
    // system can neither rename without replacing nor give a file a second
    // name), the private name beside it that it was moved to.
    std::string keptAs;
    // Why it Failed: the errno of the step that could not be done.
    int error = 0;
};

// Deletes `path` only while the file under it (links followed) is still
// exactly `expected`: the same file with the same size and times. It is first
// moved with a plain rename into a fresh directory of its own beside it, which
// every file system can do and which replaces nothing: a file saved under the
// name meanwhile is never the one deleted, and a program that opens the name
// then gets a new file. The moved file is deleted only when it is still the
// expected one; otherwise, or when it cannot be deleted, it goes back under
// its name without replacing anything there, and where that cannot be done
// it stays under its private name, which `keptAs` tells. `checked` runs
// between the first look at the file and the move.
[[nodiscard]] DeletionOutcome DeleteIfUnchanged(const std::string& path, const FileState& expected,
                                                const std::function<void()>& checked = {});

}  // namespace borvik
