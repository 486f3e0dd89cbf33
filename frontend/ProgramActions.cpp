#include "frontend/MainForm.h"

#include "frontend/AboutForm.h"
#include "frontend/HelpPage.h"
#include "frontend/PreferencesForm.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

// The actions of the program itself: preferences, about and help.

namespace borvik {

void TMainForm::actPreferencesExecute()
{
    ShowPreferencesDialog();
    FormActivate();
}

void TMainForm::actAboutExecute()
{
    ShowAboutDialog();
}

void TMainForm::actWebPageExecute()
{
    // Whether the desktop could show the page is not looked at.
    (void)UI().OpenWithDesktop(WriteHelpPage());
}

}  // namespace borvik
