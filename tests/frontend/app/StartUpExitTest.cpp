/*
 * Runs the real program entry, RunBorvik, once for each scripted start-up scene and checks four
 * things: the exit status it returns, the lines the test user interface logged, what reached
 * standard error, and what was left on the disk. Each StartCase sets up its scene in a fresh
 * StartUpEnvironment and hands back a Held list of locks, dialog watches, size limits and
 * environment overrides that must outlive the run. StandardErrorCapture sends file descriptor 2
 * into a pipe drained by a thread, from before the scene is set up until after the held objects
 * are released. A last check compares the root settings path before and after all cases.
 */
#include "frontend/app/ProgramEntry.h"
#include "frontend/dialogs/DisclaimerForm.h"
#include "frontend/mainwindow/ExitStatus.h"
#include "frontend/mainwindow/MainForm.h"
#include "platform/DirectoryLock.h"
#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/PasswordCheck.h"
#include "store/SharedState.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReadOnlyDirectory.h"

#include <QTest>
#include <QTimer>

#include <cstdio>
#include <dlfcn.h>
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
    // Both the C++ and the C stream are flushed first, so text buffered before the capture still
    // goes to the real standard error and not into the pipe.
    StandardErrorCapture()
    {
        std::cerr.flush();
        std::fflush(stderr);
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe for standard error");
        // saved_ keeps a copy of the real descriptor for Finish; once fd 2 points at the write
        // end, closing ends[1] leaves fd 2 as its only writer, so the reader sees end of file as
        // soon as Finish puts the real one back.
        saved_ = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
        // The reader drains the pipe while the program runs, so a writer never blocks on a full
        // pipe; read answers 0 once no write end is left, or -1 on error, and either ends the
        // loop.
        reader_ = std::thread([this, from = ends[0]] {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(from, buffer, sizeof buffer)) > 0)
                text_.append(buffer, static_cast<std::size_t>(got));
            ::close(from);
        });
    }
    // The destructor gives standard error back even when a case leaves early through QFAIL; Finish
    // also joins the thread, which must happen before a joinable std::thread is destroyed.
    ~StandardErrorCapture() { (void)Finish(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Gives standard error back and answers what was written to it.
    const std::string& Finish()
    {
        // saved_ is -1 after the first call, so a second Finish, as from the destructor, only
        // answers the text.
        if (saved_ >= 0) {
            // Flushed while fd 2 is still the pipe, so the last buffered lines land in the
            // capture.
            std::cerr.flush();
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
            // The dup2 above closed the pipe's last write end, so the reader's loop ends; text_ is
            // read only after the join, so the thread and the caller never touch it at once.
            reader_.join();
        }
        return text_;
    }

private:
    // -1 when no capture is running.
    int saved_ = -1;
    std::thread reader_;
    // Written only by the reader thread until it is joined.
    std::string text_;
};

// Clicks BitBtn2, the button the cases that go on past the disclaimer use.
void Agree(TDisclaimerForm* dialog)
{
    ClickButton(*dialog, "BitBtn2");
}

// BitBtn1 ends the start with the notice that the user disagrees, as the declined case expects.
void Disagree(TDisclaimerForm* dialog)
{
    ClickButton(*dialog, "BitBtn1");
}

// A database with its tables and seed folders at `location`, as a first start leaves it.
void MakeWholeDatabase(const std::string& location)
{
    (void)ForceDirectories(location);
    // A false answer throws, which the case loop turns into a failure that names the case.
    SqliteConnection db("prepare");
    db.Open(location + "default.db");
    if (!CheckDataTables(db, true))
        throw std::runtime_error("cannot make the tables");
}

// What a case keeps alive while the program starts: a lock, a watch, a limit.
using Held = std::vector<std::shared_ptr<void>>;

// One scene: how to set it up, and the status, dialog lines, standard error text and disk state it
// must end with.
struct StartCase {
    // Prefixes every failure message of the case.
    const char* name;
    // Sets the scene for the start; what it answers lives until the program has ended.
    std::function<Held(StartUpEnvironment& env, const std::string& location)> prepare;
    // Compared with the integer RunBorvik returns.
    ExitStatus status;
    // Each line the user is shown, in order, begins with its entry.
    std::function<std::vector<std::string>(const std::string& location)> shown;
    // What standard error must hold; empty when nothing is asked of it.
    std::function<std::string(const std::string& location)> onStandardError;
    // Looks at what the start left on the disk: what is wrong, or nothing.
    std::function<std::string(const std::string& location)> afterwards = {};
};

// ConfigurationDirectory ends with a separator, so the file name is appended directly.
std::string SettingsFile()
{
    return ConfigurationDirectory() + "config.ini";
}

// Without its trailing "/".
std::string SettingsDirectory()
{
    // Drops the trailing separator, as in "a/b/" to "a/b", since the expected messages about the
    // folder name it without one.
    std::string directory = ConfigurationDirectory();
    directory.pop_back();
    return directory;
}

// The user closes the main window once it is up: a start that should have
// stopped but ran ends, rather than waiting for a user who never comes.
std::shared_ptr<QTimer> ClosedOnceUp()
{
    // Polled every 10 ms from the event loop; a tick does nothing until MainForm exists and is
    // visible, so a start that stops before its window shows is left alone. The timer lives as
    // long as the returned pointer, which the case keeps in Held.
    auto closing = std::make_shared<QTimer>();
    QObject::connect(closing.get(), &QTimer::timeout, [] {
        if (MainForm && MainForm->isVisible()) {
            MainForm->close();
            QCoreApplication::quit();
        }
    });
    closing->start(10);
    return closing;
}

// A first start stopped before its cabinet: no settings, and nothing at the location.
std::string NothingMade(const std::string& location)
{
    // An empty answer means the check passed; otherwise the first fault found is the text
    // reported.
    if (FileExists(SettingsFile()))
        return "the settings file was written";
    if (PathExists(location))
        return "a cabinet was made";
    return "";
}

// FailDirectorySync.cpp, which ctest preloads into this test.
std::shared_ptr<ScopedEnv> FailingFlushOf(const std::string& directory)
{
    // The marker symbol is found only when the library was preloaded; without it no flush could be
    // made to fail, so the case fails at once and says how to run it.
    if (!dlsym(RTLD_DEFAULT, "borvik_fail_directory_sync_preloaded"))
        throw std::runtime_error("run with LD_PRELOAD=" BORVIK_FAIL_DIRECTORY_SYNC_LIBRARY " (ctest does)");
    // Sets BORVIK_FAIL_SYNC_OF_DIRECTORY to the directory for as long as the returned object is
    // held.
    return std::make_shared<ScopedEnv>("BORVIK_FAIL_SYNC_OF_DIRECTORY", directory.c_str());
}

std::string CorruptionText()
{
    // Shared by the dialog expectation and, with its blank line joined, by the standard error
    // expectation.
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
        // For cases that ask nothing of standard error: its empty answer skips that check.
        const auto none = [](const std::string&) { return std::string(); };
        const std::vector<StartCase> cases = {
            {"disclaimer declined",
             [](StartUpEnvironment&, const std::string&) {
                 // The watch clicks "disagree" when the disclaimer goes modal, so no other dialog
                 // follows.
                 return Held {std::make_shared<ModalWatch<TDisclaimerForm>>(Disagree)};
             },
             ExitStatus::StoppedByUser,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowNotice(Sorry, Borvik cannot continue if you disagree! :-))"};
             },
             none},
            {"set-up quit",
             [](StartUpEnvironment& env, const std::string&) {
                 // No location (std::nullopt) is the user quitting the location dialog; the
                 // disclaimer is agreed so that the dialog comes.
                 env.Ui().AnswerDataLocation(std::nullopt);
                 return Held {std::make_shared<ModalWatch<TDisclaimerForm>>(Agree)};
             },
             ExitStatus::StoppedByUser,
             [](const std::string&) { return std::vector<std::string> {"AskDataLocation("}; }, none},
            {"start-up password missed three times",
             [](StartUpEnvironment& env, const std::string& location) {
                 // The start-up password is stored hashed; each wrong answer is logged as a
                 // question followed by an "Invalid password" notice.
                 env.WriteConfiguredCabinet(location, "Lumpa5842", HashStartupPassword("Open Sesame"));
                 for (const char* wrong : {"a", "b", "c"})
                     env.Ui().AnswerPassword(std::string(wrong));
                 return Held {};
             },
             ExitStatus::StoppedByUser,
             [](const std::string&) {
                 std::vector<std::string> lines;
                 // Three misses give six lines: question, notice, question, notice, question,
                 // notice.
                 for (int i = 0; i < 3; ++i)
                     lines.insert(lines.end(), {"AskPassword(", "ShowNotice(Invalid password)"});
                 return lines;
             },
             none},
            {"no new cabinet wanted",
             [](StartUpEnvironment& env, const std::string& location) {
                 // The files folder is there but its database is gone, so the program asks before
                 // making a cabinet, and the answer is No.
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
                 // A lock on the settings folder stands for another running copy with the same
                 // settings.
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
                 // Here the lock is on the cabinet's files folder instead.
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
                 // "abc" cannot be read as the password switch, so the start stops before the
                 // database.
                 env.SetSetting("Preferences", "TimerDelay", "abc");
                 return Held {};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowError(Ooooops!!|" + CorruptionText() + ")"};
             },
             [](const std::string&) {
                 std::string line = CorruptionText();
                 // The dialog's blank line becomes one space, e.g. "...support!\n\nThe setting"
                 // turns into "...support! The setting".
                 line.replace(line.find("\n\n"), 2, " ");
                 return line;
             }},
            {"settings file cannot be written",
             [](StartUpEnvironment& env, const std::string& location) {
                 // A cabinet whose settings were lost: nothing but the settings is written.
                 MakeWholeDatabase(location);
                 // A settings file with no location, so the location is asked without the
                 // disclaimer, as the expected log shows.
                 env.SetSetting("FileList", "Column0", "120");
                 env.Ui().AnswerDataLocation(location);
                 // Eight bytes above the current size: a file of 40 bytes may grow to 48, too
                 // little to add the location.
                 return Held {std::make_shared<FileSizeLimit>(ReadTextFile(SettingsFile()).size() + 8)};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"AskDataLocation(", "ShowError(Error|Unable to write to file \"" +
                                                                          SettingsFile() + "\": File too large)"};
             },
             [](const std::string&) {
                 return "Borvik: Unable to write to file \"" + SettingsFile() + "\": File too large";
             }},
            {"settings folder read-only at a first start",
             [](StartUpEnvironment& env, const std::string& location) {
                 (void)ForceDirectories(ConfigurationDirectory());
                 // An older start would go on to its first-start dialogs.
                 env.Ui().AnswerDataLocation(location);
                 return Held {std::make_shared<ReadOnlyDirectory>(SettingsDirectory()),
                              std::make_shared<ModalWatch<TDisclaimerForm>>(Agree)};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowError(Error|Unable to create file \"" + SettingsFile() +
                                                  "\": Permission denied)"};
             },
             [](const std::string&) {
                 return "Borvik: Unable to create file \"" + SettingsFile() + "\": Permission denied";
             },
             NothingMade},
            {"folder above the settings folder read-only at a first start",
             [](StartUpEnvironment& env, const std::string& location) {
                 // The case treats this folder as the one above the settings folder: read-only, it
                 // leaves the settings folder impossible to create.
                 const std::string above = env.Dir().Path() + "config";
                 (void)ForceDirectories(above);
                 env.Ui().AnswerDataLocation(location);
                 return Held {std::make_shared<ReadOnlyDirectory>(above),
                              std::make_shared<ModalWatch<TDisclaimerForm>>(Agree)};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowError(Error|Unable to create directory \"" +
                                                  SettingsDirectory() + "\": Permission denied)"};
             },
             [](const std::string&) {
                 return "Borvik: Unable to create directory \"" + SettingsDirectory() + "\": Permission denied";
             },
             NothingMade},
            {"settings folder read-only at a close",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 // The cabinet starts; the timer then closes the window, and writing the settings
                 // at the close fails on the read-only folder.
                 return Held {std::make_shared<ReadOnlyDirectory>(SettingsDirectory()), ClosedOnceUp()};
             },
             ExitStatus::SettingsUnusable,
             [](const std::string&) {
                 return std::vector<std::string> {"ShowError(Error|Unable to create file \"" + SettingsFile() +
                                                  "\": Permission denied)"};
             },
             [](const std::string&) {
                 return "Borvik: Unable to create file \"" + SettingsFile() + "\": Permission denied";
             }},
            {"new cabinet's location cannot be flushed to the disk",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.Ui().AnswerDataLocation(location);
                 // The disclaimer is agreed and the location answered so the start reaches the
                 // point where the new location is flushed.
                 return Held {FailingFlushOf(location), std::make_shared<ModalWatch<TDisclaimerForm>>(Agree),
                              ClosedOnceUp()};
             },
             ExitStatus::Failed,
             [](const std::string& location) {
                 return std::vector<std::string> {"AskDataLocation(", "ShowError(Error|Unable to flush directory \"" +
                                                                          location +
                                                                          "\" to the disk: Input/output error)"};
             },
             [](const std::string& location) {
                 return "Borvik: Unable to flush directory \"" + location + "\" to the disk: Input/output error";
             },
             // The next start is a first start again.
             [](const std::string&) {
                 // A settings file here would point the next start at a cabinet whose location was
                 // never flushed.
                 return FileExists(SettingsFile()) ? "the settings name a cabinet not on the disk" : "";
             }},
            {"no configuration home",
             [](StartUpEnvironment&, const std::string&) {
                 // Both variables unset: no configuration home can be worked out.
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
            {"a database that is no database",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 // 4096 bytes of 'x' are not an SQLite file, so the table check fails.
                 WriteTextFile(location + "default.db", std::string(4096, 'x'));
                 return Held {};
             },
             ExitStatus::Failed,
             [](const std::string& location) {
                 return std::vector<std::string> {
                     "ShowError(Error checking table|",
                     "ShowNotice(An error ocurred setting up the database; Borvik will now quit...\n\nThe database \"" +
                         location + "default.db\" cannot be used: file is not a database)"};
             },
             [](const std::string& location) {
                 return "The database \"" + location + "default.db\" cannot be used: file is not a database";
             }},
            {"folder tree cannot be read",
             [](StartUpEnvironment& env, const std::string& location) {
                 MakeWholeDatabase(location);
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 SqliteConnection db("prepare");
                 db.Open(location + "default.db");
                 // A folder row with the text ID 'three'; only the "Borvik: " prefix of the error
                 // is asked of standard error.
                 db.ExecuteDirect("INSERT INTO FOLDER (ID, NAME, PARENT_ID) VALUES ('three', 'Bills', 0)");
                 return Held {};
             },
             ExitStatus::Failed,
             [](const std::string&) { return std::vector<std::string> {"ShowError(Error|"}; },
             [](const std::string&) { return std::string("Borvik: "); }},
            {"used and closed",
             [](StartUpEnvironment& env, const std::string& location) {
                 env.WriteConfiguredCabinet(location, "Sprokel2695");
                 // The only case meant to end with Closed and nothing shown.
                 return Held {ClosedOnceUp()};
             },
             ExitStatus::Closed, [](const std::string&) { return std::vector<std::string> {}; }, none},
        };

        // Taken before any case so that the final check sees only what the cases added; the
        // no-home case must not create settings there.
        const bool rootSettingsBefore = PathExists("/.config/Borvik");
        for (const StartCase& c : cases) {
            // Each case gets its own environment, so no file or lock left by one reaches the next.
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            // Built before prepare runs, so a variable a case unsets, as the no-home case does, is
            // still set while the text is made.
            const std::string expectedOnStandardError = c.onStandardError(location);
            std::vector<std::string> log;
            int status = -1;
            std::string standardError;
            {
                // Opened before prepare so that anything written while setting up, running or
                // releasing the held objects is captured.
                StandardErrorCapture capture;
                {
                    // Held is destroyed at the end of this block, after the run and before Finish:
                    // locks, limits and watches are gone while standard error is still captured.
                    Held held;
                    try {
                        held = c.prepare(env, location);
                    } catch (const std::exception& failure) {
                        // QFAIL returns from the test; the capture's destructor then gives
                        // standard error back.
                        QFAIL(qPrintable(QString(c.name) + ": " + failure.what()));
                    }
                    status = RunBorvik(*qApp);
                    log = env.Ui().Log();
                }
                standardError = capture.Finish();
            }
            const QString said = QString(c.name) + ": " + S(standardError);
            QVERIFY2(status == static_cast<int>(c.status),
                     qPrintable(said + QString(" / status %1").arg(status)));
            const std::vector<std::string> shown = c.shown(location);
            QStringList logged;
            for (const std::string& line : log)
                logged << S(line);
            // The counts are compared first so the loop below never indexes past the log.
            QVERIFY2(log.size() == shown.size(),
                     qPrintable(said + QString(" / %1 lines shown: ").arg(log.size()) + logged.join(" | ")));
            for (std::size_t i = 0; i < shown.size(); ++i)
                QVERIFY2(log[i].rfind(shown[i], 0) == 0, qPrintable(said + " / " + S(log[i])));
            // Cases with no expectation skip this; "Borvik: " is not empty, so the folder-tree
            // case is checked.
            if (!expectedOnStandardError.empty())
                QVERIFY2(standardError.find(expectedOnStandardError) != std::string::npos, qPrintable(said));
            if (c.afterwards) {
                const std::string wrong = c.afterwards(location);
                QVERIFY2(wrong.empty(), qPrintable(said + " / " + S(wrong)));
            }
        }
        // Without a home, nothing went to the root of the file system.
        QCOMPARE(PathExists("/.config/Borvik"), rootSettingsBefore);
    }
};

BORVIK_FRONTEND_SUITE(StartUpExitTest);

#include "StartUpExitTest.moc"
