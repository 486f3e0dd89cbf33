/*
 * Runs the real program entry once for each way a start can end, and checks three things per case:
 * the status RunBorvik returns, the lines the scripted user interface logged, and what reached
 * standard error. Each StartCase's prepare sets the scene on a fresh StartUpEnvironment and
 * returns Held objects that must outlive the run. StandardErrorCapture wraps the run, and its
 * scope ends only after Held has been destroyed. After all cases, the test checks that unsetting
 * the home variables did not create a settings directory at the file system root.
 */
#include "frontend/DisclaimerForm.h"
#include "frontend/ExitStatus.h"
#include "frontend/MainForm.h"
#include "frontend/ProgramEntry.h"
#include "platform/DirectoryLock.h"
#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/PasswordCheck.h"
#include "store/SharedState.h"
#include "tests/frontend/CabinetWindow.h"
#include "tests/support/FileSizeLimit.h"

#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace borvik;
using namespace borvik::test;

namespace {

// Everything written to standard error (file descriptor 2) while it lives,
// through a pipe: a file would fall under a test's file size limit.
class StandardErrorCapture {
public:
    // Redirection starts in the constructor and ends in Finish, so only output written between the
    // two is captured.
    StandardErrorCapture()
    {
        // Flushing first keeps output buffered before the capture from landing in the pipe and
        // being counted as the run's.
        std::cerr.flush();
        std::fflush(stderr);
        // The read end goes to the reader thread and the write end becomes descriptor 2; a failed
        // pipe throws before anything is redirected.
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe for standard error");
        // The old standard error is kept in saved_ so Finish can put it back; its sole copy is
        // then saved_.
        saved_ = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
        // The pipe is drained while the program runs, so a long burst on standard error cannot
        // fill the pipe and block the writer.
        reader_ = std::thread([this, from = ends[0]] {
            char buffer[4096];
            ssize_t got = 0;
            // read returns 0 only when every write end is closed, that is, once Finish has put the
            // old descriptor back on 2. Until then the loop keeps waiting.
            while ((got = ::read(from, buffer, sizeof buffer)) > 0)
                text_.append(buffer, static_cast<std::size_t>(got));
            ::close(from);
        });
    }
    // Destroying a joinable std::thread ends the process, so the destructor always goes through
    // Finish; a second call does nothing.
    ~StandardErrorCapture() { (void)Finish(); }
    // The object owns a thread and a descriptor, which must not be joined or closed twice, so
    // copying is forbidden.
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Gives standard error back and answers what was written to it.
    const std::string& Finish()
    {
        // saved_ is -1 once the first call has run, which makes later calls just return the text.
        if (saved_ >= 0) {
            std::cerr.flush();
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            // Restoring descriptor 2 must come before the join: it closes the last write end,
            // which gives the reader its end of file. Joining first would wait forever.
            saved_ = -1;
            // After the join the reader thread no longer touches text_, so returning a reference
            // to it is free of a data race.
            reader_.join();
        }
        return text_;
    }

private:
    // -1 means standard error is not redirected, either because Finish has run or because no
    // redirection took place.
    int saved_ = -1;
    // The reader thread appends into text_ until it reaches end of file on the pipe.
    std::thread reader_;
    std::string text_;
};

// The "disclaimer declined" case relies on BitBtn1 leading to the disagree notice, and the other
// cases rely on BitBtn2 letting the start go on.
void Agree(TDisclaimerForm* dialog)
{
    ClickButton(*dialog, "BitBtn2");
}

void Disagree(TDisclaimerForm* dialog)
{
    ClickButton(*dialog, "BitBtn1");
}

// A database with its tables and seed folders at `location`, as a first start leaves it.
void MakeWholeDatabase(const std::string& location)
{
    (void)ForceDirectories(location);
    // A connection of its own, closed at the end of this function, so the program under test finds
    // the file free.
    SqliteConnection db("prepare");
    db.Open(location + "default.db");
    // Creates the tables and seed folders in advance, so that in "settings file cannot be written"
    // the only thing the start writes is the settings.
    if (!CheckDataTables(db, true))
        throw std::runtime_error("cannot make the tables");
}

// What a case keeps alive while the program starts: a lock, a watch, a limit.
using Held = std::vector<std::shared_ptr<void>>;

// A case whose prepare queues answers must queue them before RunBorvik is called, since the run
// consumes them in order.
struct StartCase {
    // Shown with each failed check, so the case can be told apart.
    const char* name;
    // Sets the scene for the start; what it answers lives until the program has ended.
    std::function<Held(StartUpEnvironment& env, const std::string& location)> prepare;
    // The status RunBorvik must return, compared as an int.
    ExitStatus status;
    // Each line the user is shown, in order, begins with its entry.
    std::function<std::vector<std::string>(const std::string& location)> shown;
    // What standard error must hold; empty when nothing is asked of it.
    std::function<std::string(const std::string& location)> onStandardError;
};

// The path that a settings failure names, both on screen and on standard error.
std::string SettingsFile()
{
    return ConfigurationDirectory() + "config.ini";
}

// Contains a blank line ("\n\n") for the dialog; the standard-error version of the case replaces
// it with one space.
std::string CorruptionText()
{
    return "Data corruption detected! Borvik cannot continue - please contact support!\n\nThe setting TimerDelay in "
           "section [Preferences] of the settings file \"" +
           SettingsFile() + "\" is missing or cannot be read.";
}

}  // namespace

// The real program entry, with every way a start can end: a start that does
// not run ends with a status of its own, which a script can tell from a run
// that was used and closed (0). Stops that a script cannot see in a box are
// said on standard error too.
class StartUpExitTest : public QObject {
    Q_OBJECT
private slots:
    void EveryEndHasItsStatus()
    {
        // An empty expectation makes the check at the end of the loop skip standard error for that
        // case.
        const auto none = [](const std::string&) { return std::string(); };
        // Each case starts from its own StartUpEnvironment, so no case sees files or answers left
        // by another.
        const std::vector<StartCase> cases = {
            {"disclaimer declined",
             [](StartUpEnvironment&, const std::string&) {
                 // The watch answers the disclaimer when it opens modally; it has to stay in Held
                 // so it still exists when the dialog appears.
                 return Held {std::make_shared<ModalWatch<TDisclaimerForm>>(Disagree)};
             },
             ExitStatus::StoppedByUser,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowNotice(Sorry, Borvik cannot continue if you disagree! :-))"};
             },
             none},
            {"set-up quit",
             [](StartUpEnvironment& env, const std::string&) {
                 // nullopt answers the data-location question as a quit, after the disclaimer has
                 // been agreed to.
                 env.Ui().AnswerDataLocation(std::nullopt);
                 return Held {std::make_shared<ModalWatch<TDisclaimerForm>>(Agree)};
             },
             ExitStatus::StoppedByUser,
             [](const std::string&) { return std::vector<std::string> {"AskDataLocation("}; }, none},
            {"start-up password missed three times",
             [](StartUpEnvironment& env, const std::string& location) {
                 // A cabinet with a hashed start-up password. Three wrong answers are queued, and
                 // the expected log repeats the ask and the notice three times.
                 env.WriteConfiguredCabinet(location, "Lumpa5842", HashStartupPassword("Open Sesame"));
                 for (const char* wrong : {"a", "b", "c"})
                     env.Ui().AnswerPassword(std::string(wrong));
                 return Held {};
             },
             ExitStatus::StoppedByUser,
             [](const std::string&) {
                 std::vector<std::string> lines;
                 for (int i = 0; i < 3; ++i)
                     lines.insert(lines.end(), {"AskPassword(", "ShowNotice(Invalid password)"});
                 return lines;
             },
             none},
            {"no new cabinet wanted",
             [](StartUpEnvironment& env, const std::string& location) {
                 // The cabinet directory and its watchdir exist but default.db is deleted. The
                 // Confirm answered false then refuses a new cabinet.
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 (void)ForceDirectories(location + "default/watchdir");
                 (void)DeleteFileIfExists(location + "default.db");
                 env.Ui().AnswerConfirm(false);
                 return Held {};
             },
             ExitStatus::StoppedByUser,
             [](const std::string&) { return std::vector<std::string> {"Confirm(Cabinet not found|"}; }, none},
            {"already running with these settings",
             [](StartUpEnvironment&, const std::string&) {
                 (void)ForceDirectories(ConfigurationDirectory());
                 // The test itself holds the lock on the configuration directory, so the program's
                 // own attempt finds it taken. The directory is created first so that it can be
                 // locked.
                 return Held {std::make_shared<DirectoryLock>(ConfigurationDirectory())};
             },
             ExitStatus::AlreadyRunning,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowInformation(Borvik is already running|"};
             },
             [](const std::string&) {
                 return "Borvik is already running with these settings: " + ConfigurationDirectory();
             }},
            {"already running with this cabinet",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 (void)ForceDirectories(location + "default/");
                 // As in the case above, but the lock is on the cabinet's files directory instead
                 // of on the settings.
                 return Held {std::make_shared<DirectoryLock>(location + "default/")};
             },
             ExitStatus::AlreadyRunning,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowInformation(Borvik is already running|"};
             },
             [](const std::string& location) {
                 return "Borvik is already running with this cabinet: " + location + "default/";
             }},
            {"password switch unreadable",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 // "abc" is not a value the TimerDelay check accepts, so the start stops with
                 // SettingsUnusable before using the database.
                 env.SetSetting("Preferences", "TimerDelay", "abc");
                 return Held {};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowError(Ooooops!!|" + CorruptionText() + ")"};
             },
             [](const std::string&) {
                 std::string line = CorruptionText();
                 // The dialog text has two line breaks; on standard error they become one space,
                 // so the message fits on a single line.
                 line.replace(line.find("\n\n"), 2, " ");
                 return line;
             }},
            {"settings file cannot be written",
             [](StartUpEnvironment& env, const std::string& location) {
                 // A cabinet whose settings were lost: nothing but the settings is written.
                 MakeWholeDatabase(location);
                 // The settings file exists but has no location, so the data-location dialog is
                 // asked again.
                 env.SetSetting("FileList", "Column0", "120");
                 env.Ui().AnswerDataLocation(location);
                 // The file size limit is computed after SetSetting, so it is the current file
                 // size plus 8 bytes. Writing the location into the settings needs more than that,
                 // so the write fails.
                 return Held {std::make_shared<FileSizeLimit>(ReadTextFile(SettingsFile()).size() + 8)};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"AskDataLocation(", "ShowError(Error|Unable to write to file \"" +
                                                                          SettingsFile() + "\")"};
             },
             [](const std::string&) { return "Borvik: Unable to write to file \"" + SettingsFile() + "\""; }},
            {"no configuration home",
             [](StartUpEnvironment&, const std::string&) {
                 // Both variables are unset for the duration of the start. Held puts them back
                 // when it is destroyed.
                 return Held {std::make_shared<ScopedEnv>("HOME", nullptr),
                              std::make_shared<ScopedEnv>("XDG_CONFIG_HOME", nullptr),
                              // An older start would go on to its first-start dialogs.
                              std::make_shared<ModalWatch<TDisclaimerForm>>(Disagree)};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowError(Ooops!|" + NoConfigurationHomeMessage() + ")"};
             },
             [](const std::string&) { return NoConfigurationHomeMessage(); }},
            {"database cannot be set up",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 // 4096 'x' bytes do not form an SQLite database, so the table check fails and the
                 // run ends with Failed.
                 WriteTextFile(location + "default.db", std::string(4096, 'x'));
                 return Held {};
             },
             ExitStatus::Failed,
             [](const std::string&) {
                 return std::vector<std::string> {
                     "ShowError(Error checking table|",
                     "ShowNotice(An error ocurred setting up the database; Borvik will now quit...)"};
             },
             none},
            {"used and closed",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 // The user closes the window once it is up.
                 auto closing = std::make_shared<QTimer>();
                 // Polls until the main form exists and is visible, then closes it and ends the
                 // event loop so that RunBorvik returns.
                 QObject::connect(closing.get(), &QTimer::timeout, [] {
                     if (MainForm && MainForm->isVisible()) {
                         MainForm->close();
                         QCoreApplication::quit();
                     }
                 });
                 // The timer is started now but fires only once the run's event loop is going;
                 // Held keeps it alive until then.
                 closing->start(10);
                 return Held {closing};
             },
             ExitStatus::Closed, [](const std::string&) { return std::vector<std::string> {}; }, none},
        };

        // Recorded before any case runs, so a directory that already existed does not make the
        // final comparison fail.
        const bool rootSettingsBefore = PathExists("/.config/Borvik");
        for (const StartCase& c : cases) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            // Computed before the run, from the same location the case's prepare receives.
            const std::string expectedOnStandardError = c.onStandardError(location);
            std::vector<std::string> log;
            int status = -1;
            std::string standardError;
            {
                // The capture's scope encloses held's scope, so output from the destructors of
                // Held objects is still captured.
                StandardErrorCapture capture;
                {
                    // Held objects are destroyed at the end of this block, which releases the
                    // locks, restores the environment and lifts the limit before the next case
                    // begins.
                    const Held held = c.prepare(env, location);
                    status = RunBorvik(*qApp);
                    // The log is copied while env and held still exist, because env.Ui() belongs
                    // to the environment.
                    log = env.Ui().Log();
                }
                // Called explicitly so the text is available before the capture goes out of scope.
                standardError = capture.Finish();
            }
            // Each failure message includes the case name and everything captured from standard
            // error, so the program's own words are visible when a check fails.
            const QString said = QString(c.name) + ": " + S(standardError);
            QVERIFY2(status == static_cast<int>(c.status),
                     qPrintable(said + QString(" / status %1").arg(status)));
            const std::vector<std::string> shown = c.shown(location);
            // Comparing the counts first keeps log[i] in range in the loop below.
            QVERIFY2(log.size() == shown.size(), qPrintable(said + QString(" / %1 lines shown").arg(log.size())));
            // rfind with start 0 tests for a prefix, so each line only has to begin with its
            // entry.
            for (std::size_t i = 0; i < shown.size(); ++i)
                QVERIFY2(log[i].rfind(shown[i], 0) == 0, qPrintable(said + " / " + S(log[i])));
            // Substring search: the program may write more than the expected line.
            if (!expectedOnStandardError.empty())
                QVERIFY2(standardError.find(expectedOnStandardError) != std::string::npos, qPrintable(said));
        }
        // Without a home, nothing went to the root of the file system.
        QCOMPARE(PathExists("/.config/Borvik"), rootSettingsBefore);
    }
};

BORVIK_FRONTEND_SUITE(StartUpExitTest);

#include "StartUpExitTest.moc"
