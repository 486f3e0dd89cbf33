/*
 * Sends the program's error boxes, yes/no questions and progress window to the object UI()
 * returns, and runs the two start-up exchanges. Choosing where the data lives fills
 * Shared().FilesDir and Shared().DBName. Asking for the start-up password has
 * StartupPasswordMatches check each answer against the stored form.
 */
#include "store/Messages.h"

#include "platform/FileUtils.h"
#include "store/PasswordCheck.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <cstdlib>

namespace borvik {

void ShowError(const std::string& Title, const std::string& Message)
{
    UI().ShowError(Title, Message);
}

bool Confirm(const std::string& Title, const std::string& Message)
{
    return UI().Confirm(Title, Message);
}

void InitializeProgresForm(const std::string& What, std::int64_t /*Max*/)
{
    UI().ShowProgress(What);
    UI().ProcessEvents();
}

void HideProgresForm()
{
    UI().HideProgress();
}

std::string DefaultDataLocation()
{
    // Without a home nothing is offered: a shared temporary directory would
    // give the cabinet to whoever made that folder first.
    const char* home = std::getenv("HOME");
    return home && *home ? WithTrailingSlash(home) + "Borvik/Data/" : "";
}

bool SetupApp(const std::string& Cabinet)
{
    std::optional<std::string> location = UI().AskDataLocation(DefaultDataLocation());
    if (!location)
        return false;
    std::string base = WithTrailingSlash(*location);
    // Both paths share one base: a location of "/data/x/" with Cabinet "Main" gives the directory
    // "/data/x/Main/" and the database "/data/x/Main.db".
    Shared().FilesDir = base + Cabinet + "/";
    Shared().DBName = base + Cabinet + ".db";
    return true;
}

bool Login(const std::string& Pwd)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A cancelled prompt counts as an empty answer and uses up one of the three tries.
        std::string answer = UI().AskPassword("Enter Password", "Password").value_or("");
        if (StartupPasswordMatches(answer, Pwd))
            return true;
        UI().ShowNotice("Invalid password");
    }
    return false;
}

}  // namespace borvik
