#include "frontend/DisclaimerForm.h"
#include "frontend/HandlerGuard.h"
#include "frontend/MainForm.h"
#include "frontend/WindowPlacement.h"
#include "platform/FileUtils.h"
#include "store/CabinetLock.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/PassPhrases.h"
#include "store/SettingsLock.h"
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
    // Before anything is shown or written: a second start with the same
    // settings, even while this one is still in its first-start dialogs, is
    // turned away here.
    settingsLock_ = LockSettings(ConfigurationDirectory());
    if (!settingsLock_) {
        CONTINUE = false;
        RequestTerminate();
        return;
    }
    run.BorvikConfigFile = std::make_unique<TBorvikConfigFile>("config.ini");
    locationChosenNow_ = false;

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
        locationChosenNow_ = true;
        // Held before the settings name it: a first start with other settings
        // that chose the same location meanwhile must not have its cabinet
        // taken over.
        (void)ForceDirectories(run.FilesDir);
        if (!HoldCabinet()) {
            CONTINUE = false;
            RequestTerminate();
            return;
        }
        // In one write: a start cut off here leaves no location (the next start
        // is a first start again) or the location with its password switch,
        // never a location whose missing switch reads as corruption.
        run.BorvikConfigFile->SetValues({
            {"Main", "DataPath", run.FilesDir},
            {"Main", "DBName", run.DBName},
            {"Preferences", "TimerDelay", EncryptString(kPasswordOffMarker)},
        });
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

    // Held before the password is asked: a second start on a cabinet in use
    // must not ask for a password it cannot use. A cabinet directory that is
    // still to be made is held as soon as it is made, below; until then
    // nothing is written.
    if (DirectoryExists(run.FilesDir) && !HoldCabinet()) {
        CONTINUE = false;
        RequestTerminate();
        return false;
    }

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

    if (!CabinetFoundOrWanted()) {
        CONTINUE = false;
        RequestTerminate();
        return false;
    }
    // Made only now, so that a start that stops before the cabinet writes nothing.
    if (!DirectoryExists(run.FilesDir))
        (void)ForceDirectories(run.FilesDir);
    if (!HoldCabinet()) {
        CONTINUE = false;
        RequestTerminate();
        return false;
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
    KeepOnScreen(*this);  // a position stored under another monitor set-up

    SelectFolderByID(lastFolder_);
    return true;
}

// A cabinet that was there at an earlier start and is gone now most likely lies
// on a drive or share that is not connected: an empty one must not quietly take
// its place, where the user would store new documents that the old ones hide
// once the drive is back.
bool TMainForm::CabinetFoundOrWanted()
{
    const SharedState& run = Shared();
    if (run.FIRST_TIME || locationChosenNow_ || run.DBName.empty() || PathExists(run.DBName))
        return true;
    cabinetMadeAgain_ =
        Confirm("Cabinet not found",
                "Borvik cannot find its database \"" + run.DBName +
                    "\". If it lies on a drive or network share that is not connected now, answer No, connect it "
                    "and start Borvik again.\n\nCreate a new, empty cabinet at this location?");
    return cabinetMadeAgain_;
}

bool TMainForm::HoldCabinet()
{
    if (!cabinetLock_)
        cabinetLock_ = LockCabinet(Shared().FilesDir);
    return cabinetLock_.has_value();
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
    // A cabinet the user asked to make again starts like a first one, with the
    // seed folders: without them the tree would have no root to add anything to.
    if (!CheckDataTables(run.Connection, run.FIRST_TIME || cabinetMadeAgain_)) {
        UI().ShowNotice("An error ocurred setting up the database; Borvik will now quit...");
        RequestTerminate();
        throw SilentAbort();
    }
}

}  // namespace borvik
