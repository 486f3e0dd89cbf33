#include "frontend/DisclaimerForm.h"
#include "frontend/HandlerGuard.h"
#include "frontend/MainForm.h"
#include "platform/FileUtils.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/PassPhrases.h"
#include "store/SharedState.h"
#include "store/SilentAbort.h"
#include "store/StringCipher.h"
#include "store/UserInterface.h"

#include <exception>
#include <stdexcept>

namespace borvik {

namespace {

// The two texts the start-up password switch may hold, enciphered.
constexpr char kPasswordOnMarker[] = "Lumpa5842";
constexpr char kPasswordOffMarker[] = "Sprokel2695";

// A switch value that cannot even be deciphered is as unusable as a wrong one.
std::string DecipheredSwitch()
{
    try {
        return DecryptString(Shared().BorvikConfigFile->GetString("Preferences", "TimerDelay", ""));
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

void TMainForm::FormCreate()
{
    SharedState& run = Shared();
    run.BorvikConfigFile = std::make_unique<TBorvikConfigFile>("config.ini");

    if (!FileExists(run.BorvikConfigFile->FileName())) {
        run.FIRST_TIME = true;
        {
            TDisclaimerForm disclaimer;
            CONTINUE = disclaimer.exec() == QDialog::Accepted;
        }
        if (!CONTINUE) {
            UI().ShowNotice("Sorry, Borvik cannot continue if you disagree! :-)");
            RequestTerminate();
            return;
        }
    }

    run.FilesDir = run.BorvikConfigFile->GetString("Main", "DataPath", "");
    if (run.FilesDir.empty()) {
        if (!SetupApp("default")) {
            CONTINUE = false;
            RequestTerminate();
            return;
        }
        run.BorvikConfigFile->SetValue("Main", "DataPath", run.FilesDir);
        run.BorvikConfigFile->SetValue("Main", "DBName", run.DBName);
        run.BorvikConfigFile->SetValue("Preferences", "TimerDelay", EncryptString(kPasswordOffMarker));
    }

    if (!Configure()) {
        CONTINUE = false;
        return;
    }

    WatchList = std::make_unique<TWatchList>();
    CleanupTempFiles();
    CheckWatchedFiles();
    // The first menu keeps its caption "Borvik": the symbol that names the
    // application menu elsewhere is a private-use character Linux fonts lack.
}

bool TMainForm::Configure()
{
    SharedState& run = Shared();
    TBorvikConfigFile& config = *run.BorvikConfigFile;
    run.FilesDir = config.GetString("Main", "DataPath", "");
    run.DBName = config.GetString("Main", "DBName", "");
    if (!DirectoryExists(run.FilesDir))
        (void)ForceDirectories(run.FilesDir);

    const std::string passwordSwitch = DecipheredSwitch();
    if (passwordSwitch != kPasswordOnMarker && passwordSwitch != kPasswordOffMarker) {
        ShowError("Ooooops!!", "Data corruption detected! Borvik cannot continue - please contact support!");
        CONTINUE = false;
        RequestTerminate();
        return false;
    }
    USEPWD = passwordSwitch == kPasswordOnMarker;

    if (USEPWD) {
        // A password value that cannot be deciphered must not become the empty
        // password: its error ends the start-up.
        CONTINUE = Login(DecryptString(config.GetString("Preferences", "TimerHash", "")));
        if (!CONTINUE) {
            RequestTerminate();
            return false;
        }
    }

    SetupDatabase();
    ENCRYPTION_KEY = DocumentPassPhrase();
    LoadTree();
    lastFolder_ = config.GetInteger("Main", "LastFolder", 0);

    const int top = config.GetInteger("MainWindow", "Top", 30);
    const int left = config.GetInteger("MainWindow", "Left", 10);
    const int width = config.GetInteger("MainWindow", "Width", 1200);
    const int height = config.GetInteger("MainWindow", "Height", 800);
    move(left, top);
    resize(width, height);

    SelectFolderByID(lastFolder_);
    return true;
}

void TMainForm::SetupDatabase()
{
    SharedState& run = Shared();
    try {
        // SQLite takes an empty name for a private database that is gone at exit.
        if (run.DBName.empty())
            throw std::runtime_error("No database file is configured");
        run.Connection.Open(run.DBName);
    } catch (const std::exception& failure) {
        // Not something the user can fix from here: say what the engine said, then stop.
        ReportError(failure.what());
        UI().ShowNotice("An error ocurred setting up the database; Borvik will now quit...");
        RequestTerminate();
        throw SilentAbort();
    }
    if (!CheckDataTables(run.Connection, run.FIRST_TIME)) {
        UI().ShowNotice("An error ocurred setting up the database; Borvik will now quit...");
        RequestTerminate();
        throw SilentAbort();
    }
}

}  // namespace borvik
