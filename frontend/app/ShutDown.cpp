#include "frontend/mainwindow/MainForm.h"
#include "frontend/operations/HandlerGuard.h"
#include "platform/Stream.h"
#include "store/ConfigFile.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"

#include <QTimer>

#include <exception>
#include <iostream>
#include <string>

namespace borvik {

void TMainForm::FormClose()
{
    // After a start-up that stopped there is nothing to store or clean.
    if (!CONTINUE || !Shared().BorvikConfigFile)
        return;
    Timer1->stop();
    // A settings file that cannot be written is reported, also on standard
    // error and in the exit status for whoever started the program from a
    // script, and the close goes on.
    try {
        TBorvikConfigFile& config = *Shared().BorvikConfigFile;
        config.SetValue("Main", "LastFolder", SelectedFolderID());
        config.SetValue("MainWindow", "Top", y());
        config.SetValue("MainWindow", "Left", x());
        config.SetValue("MainWindow", "Width", width());
        config.SetValue("MainWindow", "Height", height());
    } catch (const std::exception& failure) {
        const std::string text = WithReason(failure);
        std::cerr << "Borvik: " << text << std::endl;
        ReportError(text);
        exitStatus_ = ExitStatus::SettingsUnusable;
    }
    // The WATCHLIST rows stay: what is still watched is offered for review next time.
    WatchList.reset();
    CleanupTempFiles();
}

}  // namespace borvik
