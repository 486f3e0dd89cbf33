/*
 * Turns a DirectoryLock outcome into the run's decision. A directory that is held, or that cannot
 * be locked at all, yields a lock for the caller to keep. One held by another program yields
 * nothing, after the user is told on standard error and in an information box.
 */
#include "store/RunLock.h"

#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <iostream>

namespace borvik {

std::string RunLockMessage(const std::string& directory, const RunLockTexts& texts)
{
    // Example: InUse, a line break, the path, a blank line, then OnlyOne.
    return texts.InUse + "\n" + directory + "\n\n" + texts.OnlyOne;
}

std::optional<DirectoryLock> LockForTheRun(const std::string& directory, const RunLockTexts& texts)
{
    DirectoryLock lock(directory);
    switch (lock.Result()) {
    case DirectoryLock::Outcome::Held:
        return lock;
    case DirectoryLock::Outcome::Unavailable:
        std::cerr << "Borvik cannot lock " << texts.What << " " << directory << " (" << lock.Reason()
                  << "): " << texts.Unprotected << std::endl;
        return lock;
    case DirectoryLock::Outcome::HeldElsewhere:
        break;
    }
    // On standard error first: whoever started the program from a script learns it without the box.
    std::cerr << texts.InUse << " " << directory << std::endl;
    UI().ShowInformation("Borvik is already running", RunLockMessage(directory, texts));
    return std::nullopt;
}

}  // namespace borvik
