#include "store/CabinetLock.h"

#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <iostream>

namespace borvik {

std::string CabinetInUseMessage(const std::string& FilesDir)
{
    return "Borvik is already running with this cabinet:\n" + FilesDir +
           "\n\nOnly one Borvik can work with a cabinet at a time. Use the window that is open already; this one "
           "will now close.";
}

std::optional<DirectoryLock> LockCabinet(const std::string& FilesDir)
{
    DirectoryLock lock(FilesDir);
    switch (lock.Result()) {
    case DirectoryLock::Outcome::Held:
        return lock;
    case DirectoryLock::Outcome::Unavailable:
        std::cerr << "Borvik cannot lock the cabinet " << FilesDir << " (" << lock.Reason()
                  << "): a second Borvik started on it would not be kept out." << std::endl;
        return lock;
    case DirectoryLock::Outcome::HeldElsewhere:
        break;
    }
    // On standard error first: whoever started the program from a script learns it without the box.
    std::cerr << "Borvik is already running with this cabinet: " << FilesDir << std::endl;
    UI().ShowInformation("Borvik is already running", CabinetInUseMessage(FilesDir));
    return std::nullopt;
}

}  // namespace borvik
