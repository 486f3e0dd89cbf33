#include "frontend/HandlerGuard.h"
#include "frontend/MainForm.h"
#include "store/ConfigFile.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"

#include <QTimer>

namespace borvik {

void TMainForm::FormClose()
{
    // After a start-up that stopped there is nothing to store or clean.
    if (!CONTINUE || !Shared().BorvikConfigFile)
        return;
    Timer1->stop();
    // A settings file that cannot be written is reported, and the close goes on.
    Guarded([this] {
        TBorvikConfigFile& config = *Shared().BorvikConfigFile;
        config.SetValue("Main", "LastFolder", SelectedFolderID());
        config.SetValue("MainWindow", "Top", y());
        config.SetValue("MainWindow", "Left", x());
        config.SetValue("MainWindow", "Width", width());
        config.SetValue("MainWindow", "Height", height());
    });
    // The WATCHLIST rows stay: what is still watched is offered for review next time.
    WatchList.reset();
    CleanupTempFiles();
}

}  // namespace borvik
