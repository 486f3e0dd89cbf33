#pragma once

#include "platform/DirectoryLock.h"

#include <optional>
#include <string>

namespace borvik {

// What the user is told about a directory that a run holds from its start to
// its end, and that only one program may work with at a time.
struct RunLockTexts {
    // Before the directory's path on standard error and in the box when another
    // program holds it: "Borvik is already running with this cabinet:".
    std::string InUse;
    // The box's explanation after the path.
    std::string OnlyOne;
    // On standard error, after the path and the system's reason, when the
    // directory cannot be locked and the run goes on without the hold.
    std::string Unprotected;
    // Names the directory in that line: "the cabinet".
    std::string What;
};

// Takes the hold on `directory`, which must exist, and answers it for the run
// to keep. When another program holds it: says so on standard error and in a
// box, naming the directory, and answers nothing; the caller then ends without
// writing anything. A file system that offers no locks (some network shares)
// cannot keep a second program out; the run goes on with a hold that holds
// nothing rather than shutting the user out, and says so on standard error.
[[nodiscard]] std::optional<DirectoryLock> LockForTheRun(const std::string& directory, const RunLockTexts& texts);

// The box's text when another program holds `directory`.
[[nodiscard]] std::string RunLockMessage(const std::string& directory, const RunLockTexts& texts);

}  // namespace borvik
