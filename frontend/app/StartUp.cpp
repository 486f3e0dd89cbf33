#include "frontend/dialogs/DisclaimerForm.h"
#include "frontend/look/WindowPlacement.h"
#include "frontend/mainwindow/MainForm.h"
#include "frontend/operations/HandlerGuard.h"
#include "platform/FileUtils.h"
#include "platform/Stream.h"
#include "store/CabinetDatabase.h"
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
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>
#include <system_error>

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

// An engine error's own words, without the name of the connection before them.
std::string EngineWords(const std::string& message)
{
    const std::string connection = Shared().Connection.Name() + " : ";
    return message.rfind(connection, 0) == 0 ? message.substr(connection.size()) : message;
}

// A directory that is there and holds nothing at all.
bool EmptyDirectory(const std::string& path)
{
    std::error_code failure;
    return std::filesystem::is_directory(path, failure) && std::filesystem::is_empty(path, failure) && !failure;
}

}  // namespace

void TMainForm::FormCreate()
{
    SharedState& run = Shared();
    // Without a configuration home the settings would land in the root of the
    // file system, or wherever the program happened to be started.
    if (!ConfigurationHome()) {
        std::cerr << NoConfigurationHomeMessage() << std::endl;
        ShowError("Ooops!", NoConfigurationHomeMessage());
        RequestTerminate(ExitStatus::SettingsUnusable);
        return;
    }
    // Without it there are no settings to read or to write, and no lock.
    try {
        MakeConfigurationDirectory();
    } catch (const std::exception& failure) {
        StopStartUp(ExitStatus::SettingsUnusable, WithReason(failure));
        return;
    }
    // Before anything is shown or written: a second start with the same
    // settings, even while this one is still in its first-start dialogs, is
    // turned away here.
    settingsLock_ = LockSettings(ConfigurationDirectory());
    if (!settingsLock_) {
        RequestTerminate(ExitStatus::AlreadyRunning);
        return;
    }
    run.BorvikConfigFile = std::make_unique<TBorvikConfigFile>("config.ini");
    locationChosenNow_ = false;
    // A start that is to write the settings finds out that it can before it
    // asks the user anything, and before it makes a cabinet they could not name.
    if (!FileExists(run.BorvikConfigFile->FileName()) ||
        run.BorvikConfigFile->GetString("Main", "DataPath", "").empty()) {
        try {
            run.BorvikConfigFile->CheckWritable();
        } catch (const std::exception& failure) {
            StopStartUp(ExitStatus::SettingsUnusable, WithReason(failure));
            return;
        }
    }

    if (!FileExists(run.BorvikConfigFile->FileName())) {
        run.FIRST_TIME = true;
        {
            TDisclaimerForm disclaimer;
            CONTINUE = disclaimer.exec() == QDialog::Accepted;
        }
        if (!CONTINUE) {
            UI().ShowNotice("Sorry, Borvik cannot continue if you disagree! :-)");
            RequestTerminate(ExitStatus::StoppedByUser);
            return;
        }
    }

    run.FilesDir = run.BorvikConfigFile->GetString("Main", "DataPath", "");
    if (run.FilesDir.empty()) {
        if (!SetupApp("default")) {
            RequestTerminate(ExitStatus::StoppedByUser);
            return;
        }
        locationChosenNow_ = true;
        // Held before the settings name it: a first start with other settings
        // that chose the same location meanwhile must not have its cabinet
        // taken over.
        (void)ForceDirectories(run.FilesDir);
        if (!HoldCabinet()) {
            RequestTerminate(ExitStatus::AlreadyRunning);
            return;
        }
        // Whole before the settings name it: a start cut off before they are
        // written is a first start again, and one cut off after finds the
        // cabinet with its folders.
        MakeCabinetDatabaseIfMissing();
        if (!FlushCabinetLocation())
            return;
        // In one write: a start cut off here leaves no location (the next start
        // is a first start again) or the location with its password switch,
        // never a location whose missing switch reads as corruption.
        try {
            run.BorvikConfigFile->SetValues({
                {"Main", "DataPath", run.FilesDir},
                {"Main", "DBName", run.DBName},
                {"Preferences", "TimerDelay", EncryptString(kPasswordOffMarker)},
            });
        } catch (const std::exception& failure) {
            StopStartUp(ExitStatus::SettingsUnusable, WithReason(failure));
            return;
        }
        // Only now is it true: the settings are written and both locks held.
        UI().ShowNotice(
            "Borvik is now ready for use. To set up additional preferences, please use \"Preferences\" menu.");
    }

    if (!Configure())
        return;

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
        RequestTerminate(ExitStatus::AlreadyRunning);
        return false;
    }

    const std::string passwordSwitch = DecipheredSwitch();
    if (passwordSwitch != kPasswordOnMarker && passwordSwitch != kPasswordOffMarker) {
        StopOnCorruptSwitch();
        return false;
    }
    USEPWD = passwordSwitch == kPasswordOnMarker;

    if (USEPWD) {
        // A password value that cannot be deciphered must not become the empty
        // password: its error ends the start-up.
        if (!Login(DecryptString(config.GetString("Preferences", "TimerHash", "")))) {
            RequestTerminate(ExitStatus::StoppedByUser);
            return false;
        }
    }

    if (!CabinetFoundOrWanted()) {
        RequestTerminate(ExitStatus::StoppedByUser);
        return false;
    }
    // Made only now, so that a start that stops before the cabinet writes nothing.
    if (!DirectoryExists(run.FilesDir))
        (void)ForceDirectories(run.FilesDir);
    if (!HoldCabinet()) {
        RequestTerminate(ExitStatus::AlreadyRunning);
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

void TMainForm::StopOnCorruptSwitch()
{
    // Which file and which setting, so that the user (or support) knows what to mend.
    const std::string stop = "Data corruption detected! Borvik cannot continue - please contact support!";
    const std::string where = "The setting TimerDelay in section [Preferences] of the settings file \"" +
                              Shared().BorvikConfigFile->FileName() + "\" is missing or cannot be read.";
    std::cerr << stop << " " << where << std::endl;
    ShowError("Ooooops!!", stop + "\n\n" + where);
    RequestTerminate(ExitStatus::SettingsUnusable);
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
    // A cabinet directory holding nothing at all was made by a first start cut
    // off before its database (every start that gets further makes the watch
    // directory in it): there is nothing to wait for, so the cabinet is made.
    if (EmptyDirectory(run.FilesDir))
        return true;
    return Confirm("Cabinet not found",
                   "Borvik cannot find its database \"" + run.DBName +
                       "\". If it lies on a drive or network share that is not connected now, answer No, connect it "
                       "and start Borvik again.\n\nCreate a new, empty cabinet at this location?");
}

bool TMainForm::HoldCabinet()
{
    if (!cabinetLock_)
        cabinetLock_ = LockCabinet(Shared().FilesDir);
    return cabinetLock_.has_value();
}

void TMainForm::MakeCabinetDatabaseIfMissing()
{
    const std::string& database = Shared().DBName;
    bool ready = false;
    std::string failed;
    try {
        // SQLite takes an empty name for a private database that is gone at exit.
        if (database.empty())
            throw std::runtime_error("No database file is configured");
        ready = PathExists(database) || MakeCabinetDatabase(database, &failed);
    } catch (const std::exception& failure) {
        // Not something the user can fix from here: say what went wrong, then stop.
        failed = WithReason(failure);
        ReportError(failed);
    }
    if (!ready)
        QuitOnDatabaseFailure(failed);
}

void TMainForm::QuitOnDatabaseFailure(const std::string& reason)
{
    const std::string stop = "An error ocurred setting up the database; Borvik will now quit...";
    const std::string which = "The database \"" + Shared().DBName + "\" cannot be used: " + EngineWords(reason);
    std::cerr << "Borvik: " << stop << " " << which << std::endl;
    UI().ShowNotice(stop + "\n\n" + which);
    RequestTerminate(ExitStatus::Failed);
    throw SilentAbort();
}

void TMainForm::SetupDatabase()
{
    SharedState& run = Shared();
    MakeCabinetDatabaseIfMissing();
    try {
        run.Connection.Open(run.DBName);
    } catch (const std::exception& failure) {
        ReportError(failure.what());
        QuitOnDatabaseFailure(failure.what());
    }
    // A cabinet that has its tables but never got its folders gets them now.
    std::string failed;
    if (!CheckDataTables(run.Connection, run.FIRST_TIME, &failed))
        QuitOnDatabaseFailure(failed);
}

bool TMainForm::FlushCabinetLocation()
{
    // The directory that holds the database and the cabinet directory: once
    // it is on the disk, a power loss cannot take away what the settings name.
    const SharedState& run = Shared();
    std::set<std::string> locations;
    for (const std::string& named : {run.DBName, run.FilesDir.substr(0, run.FilesDir.find_last_not_of('/') + 1)})
        locations.insert(named.substr(0, named.find_last_of('/') + 1));
    for (const std::string& location : locations) {
        int error = 0;
        if (!location.empty() && !FlushDirectory(location, &error)) {
            StopStartUp(ExitStatus::Failed,
                        WithReason(StreamError("Unable to flush directory \"" + location + "\" to the disk", error)));
            return false;
        }
    }
    return true;
}

void TMainForm::StopStartUp(ExitStatus why, const std::string& text)
{
    // On standard error first: whoever started the program from a script learns it without the box.
    std::cerr << "Borvik: " << text << std::endl;
    ReportError(text);
    RequestTerminate(why);
}

}  // namespace borvik
