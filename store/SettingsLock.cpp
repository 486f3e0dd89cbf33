#include "store/SettingsLock.h"

#include "platform/FileUtils.h"
#include "store/RunLock.h"

namespace borvik {

namespace {

const RunLockTexts& SettingsTexts()
{
    static const RunLockTexts texts {
        "Borvik is already running with these settings:",
        "Only one Borvik can run with the same settings at a time. Use the window that is open already; this one "
        "will now close.",
        "a second Borvik started with them would not be kept out.",
        "its settings",
    };
    return texts;
}

}  // namespace

std::string SettingsInUseMessage(const std::string& directory)
{
    return RunLockMessage(directory, SettingsTexts());
}

std::optional<DirectoryLock> LockSettings(const std::string& directory)
{
    // Ours to make: the settings file would be made in it at the first write anyway.
    (void)ForceDirectories(directory);
    return LockForTheRun(directory, SettingsTexts());
}

}  // namespace borvik
