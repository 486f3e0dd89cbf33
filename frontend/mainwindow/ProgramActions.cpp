#include "frontend/mainwindow/MainForm.h"

#include "frontend/dialogs/AboutForm.h"
#include "frontend/dialogs/PreferencesForm.h"
#include "frontend/mainwindow/HelpPage.h"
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
