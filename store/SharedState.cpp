/*
 * Keeps the run's single SharedState behind a function-local pointer, so ResetSharedState can
 * replace it while Shared and UI reach whichever instance is current.
 */
#include "store/SharedState.h"

#include "store/UserInterface.h"

#include <stdexcept>

namespace borvik {

std::string ENCRYPTION_KEY;

namespace {

std::unique_ptr<SharedState>& Instance()
{
    static std::unique_ptr<SharedState> instance = std::make_unique<SharedState>();
    return instance;
}

}  // namespace

SharedState& Shared()
{
    return *Instance();
}

void ResetSharedState()
{
    Instance() = std::make_unique<SharedState>();
}

UserInterface& UI()
{
    UserInterface* ui = Shared().UI;
    // Callers get an exception rather than a null dereference.
    if (!ui)
        throw std::logic_error("No user interface is installed");
    return *ui;
}

}  // namespace borvik
