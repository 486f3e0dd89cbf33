/*
 * Gives the run-long hold on the cabinet directory, and its in-use message, the cabinet's own
 * wording by passing one fixed set of texts to the shared run-lock helpers.
 */
#include "store/CabinetLock.h"

#include "store/RunLock.h"

namespace borvik {

namespace {

const RunLockTexts& CabinetTexts()
{
    // The texts are built once on first use and shared by both functions, so the message shown
    // always matches the texts the lock uses.
    static const RunLockTexts texts {
        "Borvik is already running with this cabinet:",
        "Only one Borvik can work with a cabinet at a time. Use the window that is open already; this one will now "
        "close.",
        "a second Borvik started on it would not be kept out.",
        "the cabinet",
    };
    return texts;
}

}  // namespace

std::string CabinetInUseMessage(const std::string& FilesDir)
{
    return RunLockMessage(FilesDir, CabinetTexts());
}

std::optional<DirectoryLock> LockCabinet(const std::string& FilesDir)
{
    return LockForTheRun(FilesDir, CabinetTexts());
}

}  // namespace borvik
