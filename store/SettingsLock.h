#pragma once

#include "platform/DirectoryLock.h"

#include <optional>
#include <string>

namespace borvik {

// Two programs started with the same settings (a double click on the launcher)
// would each run the first start, each choose a cabinet and each write the
// settings file from their own memory. So a run holds its settings directory,
// the one that holds "config.ini", before it shows or writes anything, until
// its end. The system drops the hold when the program ends, however it ends.
//
// Makes `directory` when it is missing, takes the hold and answers it for the
// run to keep; when another program holds the settings, tells the user which
// settings and answers nothing (see LockForTheRun in RunLock.h).
[[nodiscard]] std::optional<DirectoryLock> LockSettings(const std::string& directory);

// The text the user is shown when the settings are in use.
[[nodiscard]] std::string SettingsInUseMessage(const std::string& directory);

}  // namespace borvik
