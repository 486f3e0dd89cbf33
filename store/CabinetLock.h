#pragma once

#include "platform/DirectoryLock.h"

#include <optional>
#include <string>

namespace borvik {

// Two programs in one cabinet take the same new ids and delete each other's
// files, so a run holds its cabinet directory from before its first write to
// its end. The system drops the hold when the program ends, however it ends.
//
// Takes the hold on `FilesDir`, which must exist, and answers it for the run
// to keep; when another program holds the cabinet, tells the user which
// cabinet and answers nothing (see LockForTheRun in RunLock.h).
[[nodiscard]] std::optional<DirectoryLock> LockCabinet(const std::string& FilesDir);

// The text the user is shown when the cabinet is in use.
[[nodiscard]] std::string CabinetInUseMessage(const std::string& FilesDir);

}  // namespace borvik
