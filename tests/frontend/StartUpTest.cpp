/*
 * Drives the program's start through StartProgram. StartUpEnvironment provides a fresh directory
 * and settings file for each test, plus a scripted user interface whose Log records every prompt
 * in order; WhenModal queues handlers for real dialogs. Answers and handlers must be queued before
 * StartProgram, because the start consumes them as it goes. The checks cover the settings file,
 * the database, the window geometry and the globals CONTINUE, USEPWD and Shared(). A test that
 * starts twice calls env.NextRun between the two starts.
 */
#include "frontend/ConfigForm.h"
#include "frontend/DisclaimerForm.h"
#include "frontend/MainForm.h"
#include "frontend/QtUserInterface.h"
#include "frontend/SaveOrDiscardForm.h"
#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "store/Database.h"
#include "store/PassPhrases.h"
#include "store/PasswordCheck.h"
#include "store/SharedState.h"
#include "store/StringCipher.h"
#include "tests/frontend/CabinetWindow.h"
#include "tests/support/FileSizeLimit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace borvik;
using namespace borvik::test;

namespace {

// Log lines compared whole with QCOMPARE, so any change in wording breaks the tests that use them.
const char kCorruption[] =
    "ShowError(Ooooops!!|Data corruption detected! Borvik cannot continue - please contact support!)";
const char kDatabaseQuit[] = "ShowNotice(An error ocurred setting up the database; Borvik will now quit...)";
const char kAskPassword[] = "AskPassword(Enter Password|Password)";
const char kInvalidPassword[] = "ShowNotice(Invalid password)";

// Queues a handler for the next TDisclaimerForm that opens modally, so it must run before
// StartProgram.
void AnswerDisclaimer(bool agree)
{
    WhenModal<TDisclaimerForm>([agree](TDisclaimerForm* dialog) { ClickButton(*dialog, agree ? "BitBtn2" : "BitBtn1"); });
}

// A separate connection, closed when the function returns; the tests expect 3 after a first start
// has seeded the folders.
int FolderRows(const std::string& database)
{
    SqliteConnection check("check");
    check.Open(database);
    return GetIntegerField(check, "select count(*) from folder");
}

// A start that was stopped must meet all four conditions: termination requested, CONTINUE cleared,
// no watch list and Timer1 stopped.
bool Stopped(const TMainForm& form)
{
    return form.TerminateRequested() && !CONTINUE && !form.WatchList && !form.Timer1->isActive();
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    // With no settings file, the start shows the disclaimer and the location dialog, then seeds
    // the cabinet.
    void FirstRunAgreedSetsUpTheCabinet()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        AnswerDisclaimer(true);
        env.Ui().AnswerDataLocation(location);
        auto form = StartProgram();

        QVERIFY(!form->TerminateRequested());
        QVERIFY(CONTINUE);
        QVERIFY(!USEPWD);
        QVERIFY(Shared().FIRST_TIME);
        // The suggested location is home/Borvik/Data/ under the test directory; the answer queued
        // above replaces it with data/.
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {"AskDataLocation(" + env.Dir().Path() + "home/Borvik/Data/)"}));
        QCOMPARE(S(env.Setting("Main", "DataPath")), S(location + "default/"));
        QCOMPARE(S(env.Setting("Main", "DBName")), S(location + "default.db"));
        // No start-up password was set (USEPWD is false), so TimerDelay holds the enciphered
        // "Sprokel2695".
        QCOMPARE(S(DecryptString(env.Setting("Preferences", "TimerDelay").value_or(""))), QString("Sprokel2695"));
        // LastFolder and the window position are absent while the program runs; close writes them
        // (checked below).
        QVERIFY(!env.Setting("Main", "LastFolder"));
        QVERIFY(!env.Setting("MainWindow", "Top"));
        QVERIFY(DirectoryExists(location + "default/"));
        QCOMPARE(FolderRows(location + "default.db"), 3);
        QVERIFY(Shared().Connection.IsOpen());
        QCOMPARE(S(ENCRYPTION_KEY), S(DocumentPassPhrase()));
        QVERIFY(form->WatchList != nullptr);
        QVERIFY(form->Timer1->isActive());
        // With no saved geometry the window takes its defaults, 10,30 and 1200 by 800, which the
        // close then stores.
        QCOMPARE(form->pos(), QPoint(10, 30));
        QCOMPARE(form->size(), QSize(1200, 800));

        // Closing stops the timer, drops the watch list and writes the last folder and the
        // geometry.
        form->close();
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(form->WatchList == nullptr);
        QCOMPARE(S(env.Setting("Main", "LastFolder")), QString("0"));
        QCOMPARE(S(env.Setting("MainWindow", "Top")), QString("30"));
        QCOMPARE(S(env.Setting("MainWindow", "Left")), QString("10"));
        QCOMPARE(S(env.Setting("MainWindow", "Width")), QString("1200"));
        QCOMPARE(S(env.Setting("MainWindow", "Height")), QString("800"));
    }

    void SecondStartReadsTheSameFiles()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        AnswerDisclaimer(true);
        env.Ui().AnswerDataLocation(location);
        {
            auto first = StartProgram();
            QVERIFY(CONTINUE);
            // The geometry set here is what the second start has to read back.
            first->move(120, 140);
            first->resize(900, 640);
            first->close();
        }
        {
            SqliteConnection extra("extra");
            extra.Open(location + "default.db");
            // The extra folder row tells a database that was reused apart from one that was
            // reseeded: reuse gives 4 rows, a second seeding would give more.
            extra.ExecuteDirect("insert into folder (id, name, parent_id) values (7, 'Mine', 0)");
        }

        // Sets up the environment for the next start on the same files and clears the previous
        // run's answers.
        env.NextRun();
        auto second = StartProgram();
        QVERIFY(!second->TerminateRequested());
        QVERIFY(CONTINUE);
        QVERIFY(!Shared().FIRST_TIME);
        // Once a settings file with a location exists, the start asks nothing.
        QVERIFY(env.Ui().Log().empty());  // no disclaimer, no set-up, no password
        QCOMPARE(S(Shared().FilesDir), S(location + "default/"));
        QCOMPARE(S(Shared().DBName), S(location + "default.db"));
        QCOMPARE(second->pos(), QPoint(120, 140));
        QCOMPARE(second->size(), QSize(900, 640));
        QCOMPARE(FolderRows(location + "default.db"), 4);  // no second set of seed rows
        second->close();
    }

    void FirstRunThroughTheRealDialogs()
    {
        // Quit answered No, then Yes: start-up ends and nothing is written.
        {
            StartUpEnvironment env;
            // ui lives for the whole block; the dialogs are answered through WhenModal handlers,
            // not through env.Ui().
            QtUserInterface ui;
            QStringList questions;
            bool stillOpenAfterNo = false;
            AnswerDisclaimer(true);
            WhenModal<TConfigForm>([&](TConfigForm* dialog) {
                // The box handler is queued before the click, because the click opens the box
                // modally and does not return until the box is answered.
                WhenModal<QMessageBox>([&](QMessageBox* box) {
                    questions << box->windowTitle();
                    box->button(QMessageBox::No)->click();
                });
                ClickButton(*dialog, "BitBtn1");
                // After No, the location dialog has to stay open, so the second click below can
                // quit.
                stillOpenAfterNo = dialog->isVisible();
                WhenModal<QMessageBox>([&](QMessageBox* box) {
                    questions << box->windowTitle();
                    box->button(QMessageBox::Yes)->click();
                });
                ClickButton(*dialog, "BitBtn1");
            });
            auto form = StartProgram();
            QVERIFY(Stopped(*form));
            QVERIFY(stillOpenAfterNo);
            QCOMPARE(questions, (QStringList {"Quit Borvik?", "Quit Borvik?"}));
            // The settings file and the home directory are both checked, because quitting before a
            // location is chosen writes nothing at all.
            QVERIFY(!env.ConfigExists());
            QVERIFY(!PathExists(env.Dir().Path() + "home/Borvik"));
        }
        // The suggested location accepted unchanged.
        {
            StartUpEnvironment env;
            QtUserInterface ui;
            const std::string suggested = env.Dir().Path() + "home/Borvik/Data/";
            QString offered;
            AnswerDisclaimer(true);
            WhenModal<TConfigForm>([&](TConfigForm* dialog) {
                // Reads the suggested location from the field before accepting, so the test checks
                // what was offered.
                offered = dialog->eLocation->text();
                // The confirmation that follows BitBtn2 is accepted.
                WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
                ClickButton(*dialog, "BitBtn2");
            });
            auto form = StartProgram();
            QVERIFY(!form->TerminateRequested());
            QCOMPARE(offered, S(suggested));
            QCOMPARE(S(env.Setting("Main", "DataPath")), S(suggested + "default/"));
            QCOMPARE(S(env.Setting("Main", "DBName")), S(suggested + "default.db"));
            QCOMPARE(FolderRows(suggested + "default.db"), 3);
            form->close();
        }
    }

    void DeclinedDisclaimerWritesNothing()
    {
        // Pressing "I Disagree" and closing the window both decline.
        for (bool byButton : {true, false}) {
            StartUpEnvironment env;
            if (byButton)
                AnswerDisclaimer(false);
            else
                WhenModal<TDisclaimerForm>([](TDisclaimerForm* dialog) { dialog->close(); });
            auto form = StartProgram();
            QVERIFY(Stopped(*form));
            QCOMPARE(env.Ui().Log(),
                     (std::vector<std::string> {"ShowNotice(Sorry, Borvik cannot continue if you disagree! :-))"}));
            QVERIFY(!env.ConfigExists());
            QVERIFY(!PathExists(env.Dir().Path() + "home/Borvik"));
            // Closing the form after a stopped start must not write settings either, so the check
            // is repeated afterwards.
            form->close();
            QVERIFY(!env.ConfigExists());
        }
    }

    void QuitDataLocationWritesNothing()
    {
        StartUpEnvironment env;
        AnswerDisclaimer(true);
        env.Ui().AnswerDataLocation(std::nullopt);
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QVERIFY(!env.ConfigExists());
        form->close();
        QVERIFY(!env.ConfigExists());
        form.reset();  // the program has ended: its settings are free for the next start

        // A settings file without a location: the dialog again, but no disclaimer.
        env.NextRun();
        // A settings file that exists but has no location: FIRST_TIME is false and no disclaimer
        // is shown.
        env.SetSetting("FileList", "Column0", "120");
        const std::string before = ReadTextFile(env.ConfigFile());
        env.Ui().AnswerDataLocation(std::nullopt);
        auto again = StartProgram();
        QVERIFY(Stopped(*again));
        QVERIFY(!Shared().FIRST_TIME);
        QCOMPARE(env.Ui().Calls("AskDataLocation").size(), std::size_t(1));
        QCOMPARE(env.Ui().Log().size(), std::size_t(1));
        // The quit leaves the settings file identical byte for byte.
        QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
    }

    void LocationWithoutConfigFileSeedsNothing()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        // A settings file exists before the start, so a location chosen now gives an empty
        // database: 0 folders, compared with 3 on a first start.
        env.SetSetting("FileList", "Column0", "120");
        env.Ui().AnswerDataLocation(location);
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        QCOMPARE(FolderRows(location + "default.db"), 0);
        // TimerDelay is written even in this case.
        QCOMPARE(S(DecryptString(env.Setting("Preferences", "TimerDelay").value_or(""))), QString("Sprokel2695"));
    }

    void AnErrorDuringStartUpIsShownAndEndsIt()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.SetSetting("FileList", "Column0", "120");
        const std::string before = ReadTextFile(env.ConfigFile());
        env.Ui().AnswerDataLocation(location);
        std::unique_ptr<TMainForm> form;
        {
            // The limit lives only for the start, so the close below happens without it. The
            // settings file staying the same after close shows that a stopped start does not write
            // at close.
            FileSizeLimit fullDisk(before.size() + 8);  // the settings file cannot grow
            form = StartProgram();
        }
        QVERIFY(Stopped(*form));
        // The log holds AskDataLocation, then the error; the database file is never created,
        // because the settings write comes first and fails.
        QCOMPARE(env.Ui().Log().size(), std::size_t(2));
        QVERIFY(env.Ui().Log().at(1).rfind("ShowError(Error|", 0) == 0);
        QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
        QVERIFY(!FileExists(location + "default.db"));
        form->close();
        QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
    }

    void UnreadablePasswordSwitchStopsBeforeTheDatabase()
    {
        // Empty, not enciphered, an enciphered empty string, and near misses that differ only in
        // case or by a trailing space: every one is rejected, so the value must match exactly.
        const std::string values[] = {"", "not enciphered at all", EncryptString(""), EncryptString("lumpa5842"),
                                      EncryptString("Sprokel2695 "), "%%%%"};
        for (const std::string& value : values) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            env.WriteConfiguredCabinet(location, "Sprokel2695");
            env.SetSetting("Preferences", "TimerDelay", value);
            const std::string before = ReadTextFile(env.ConfigFile());
            auto form = StartProgram();
            QVERIFY(Stopped(*form));
            QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kCorruption}));
            // The cabinet's database file is still 0 bytes, which shows the start stopped before
            // the database was used.
            QCOMPARE(FileSize(location + "default.db"), 0u);  // never opened
            form->close();
            QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
        }

        // A settings file that lacks the switch altogether.
        StartUpEnvironment env;
        // Location keys without TimerDelay: a missing key gives the same corruption stop as an
        // unreadable one.
        env.SetSetting("Main", "DataPath", env.Dir().Path() + "data/default/");
        env.SetSetting("Main", "DBName", env.Dir().Path() + "data/default.db");
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kCorruption}));
    }

    void PasswordRightOnTheSecondTry()
    {
        // The hashed form, and a plain value written by an older version.
        for (bool hashed : {true, false}) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            env.WriteConfiguredCabinet(location, "Lumpa5842", hashed ? HashStartupPassword("Open Sesame") : "Open Sesame");
            // The first answer differs only in case and is rejected, so the password check is
            // case-sensitive; the second answer matches and lets the start go on.
            env.Ui().AnswerPassword(std::string("open sesame"));
            env.Ui().AnswerPassword(std::string("Open Sesame"));
            auto form = StartProgram();
            QVERIFY(!form->TerminateRequested());
            QVERIFY(CONTINUE);
            QVERIFY(USEPWD);
            QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kAskPassword, kInvalidPassword, kAskPassword}));
            QVERIFY(FileExists(location + "default.db"));
        }
    }

    void ThreeMissesStopBeforeTheDatabase()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Lumpa5842", HashStartupPassword("Open Sesame"));
        // A working copy left from the last run must not be touched.
        const std::string copy = location + "default/watchdir/BORVIK-5-20240101120000.txt";
        (void)ForceDirectories(location + "default/watchdir");
        WriteTextFile(copy, "edited");
        env.Ui().AnswerPassword(std::string("a"));
        // nullopt, a cancelled prompt, counts as one of the three misses, as does the answer in
        // capitals.
        env.Ui().AnswerPassword(std::nullopt);
        env.Ui().AnswerPassword(std::string("OPEN SESAME"));
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kAskPassword, kInvalidPassword, kAskPassword,
                                                              kInvalidPassword, kAskPassword, kInvalidPassword}));
        QCOMPARE(FileSize(location + "default.db"), 0u);  // never opened
        QCOMPARE(S(ReadTextFile(copy)), QString("edited"));
        form->close();
        // A start that was stopped does not write the window position when the form closes.
        QVERIFY(!env.Setting("MainWindow", "Top"));
    }

    void ADatabaseThatCannotBeOpenedEndsTheProgram()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        // The database name points into a directory that does not exist, so the cabinet the user
        // agrees to create cannot be made.
        env.SetSetting("Main", "DBName", env.Dir().Path() + "missing/dir/default.db");
        env.Ui().AnswerConfirm(true);  // a new cabinet there, which cannot be made
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Calls("ShowError").size(), std::size_t(1));
        QCOMPARE(env.Ui().Calls("Confirm").size(), std::size_t(1));
        // Log order: Confirm, the one ShowError, then the quit notice, three lines in all.
        QVERIFY(env.Ui().Log().at(1).rfind("ShowError(Error|", 0) == 0);
        QCOMPARE(S(env.Ui().Log().at(2)), QString(kDatabaseQuit));
        QCOMPARE(env.Ui().Log().size(), std::size_t(3));
        form->close();
        QVERIFY(!env.Setting("MainWindow", "Top"));
    }

    void AnEmptyDatabaseNameEndsTheProgram()
    {
        // An empty name would open a throw-away database that vanishes at exit.
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        env.SetSetting("Main", "DBName", "");
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        // The connection stays closed; the log has the error, then the quit notice, and no Confirm
        // comes before them.
        QVERIFY(!Shared().Connection.IsOpen());
        QCOMPARE(env.Ui().Log().size(), std::size_t(2));
        QVERIFY(env.Ui().Log().at(0).rfind("ShowError(Error|", 0) == 0);
        QCOMPARE(S(env.Ui().Log().at(1)), QString(kDatabaseQuit));
        form->close();
        QVERIFY(!env.Setting("MainWindow", "Top"));
    }

    void AFailedTableCheckEndsTheProgram()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        (void)ForceDirectories(location);
        // 4096 'x' bytes are not an SQLite database, so the table check fails.
        WriteTextFile(location + "default.db", std::string(4096, 'x'));
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Log().size(), std::size_t(2));
        QVERIFY(env.Ui().Log().at(0).rfind("ShowError(Error checking table|", 0) == 0);
        QCOMPARE(S(env.Ui().Log().at(1)), QString(kDatabaseQuit));
        form->close();
        QVERIFY(!env.Setting("MainWindow", "Top"));
    }

    // A database that is gone since the last start (an unplugged drive, an
    // unmounted share) is made again only when the user says so.
    void AMissingCabinetIsMadeAgainOnlyWhenTheUserSaysSo()
    {
        // No first, then Yes, each on a fresh environment.
        for (const bool yes : {false, true}) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "unplugged/";
            env.WriteConfiguredCabinet(location, "Sprokel2695");
            // Deleting the database while the settings still name it reproduces a cabinet that has
            // gone missing.
            QVERIFY(DeleteFileIfExists(location + "default.db"));
            const std::string before = ReadTextFile(env.ConfigFile());
            env.Ui().AnswerConfirm(yes);
            auto form = StartProgram();
            QCOMPARE(S(env.Ui().Log().at(0)),
                     S("Confirm(Cabinet not found|Borvik cannot find its database \"" + location +
                       "default.db\". If it lies on a drive or network share that is not connected now, answer No, "
                       "connect it and start Borvik again.\n\nCreate a new, empty cabinet at this location?)"));
            // No must stop the start without creating the database or the files directory, and
            // must leave the settings as they were.
            if (!yes) {
                QVERIFY(Stopped(*form));
                QCOMPARE(env.Ui().Log().size(), std::size_t(1));
                QVERIFY(!PathExists(location + "default.db"));
                QVERIFY(!PathExists(location + "default"));
                form->close();
                QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
                continue;
            }
            QVERIFY(!form->TerminateRequested());
            QVERIFY(CONTINUE);
            QVERIFY(FileExists(location + "default.db"));
            QVERIFY(DirectoryExists(location + "default"));
            // The new cabinet is a usable one: the seed folders are there.
            QVERIFY(form->FindNodeByID(0) && form->FindNodeByID(1) && form->FindNodeByID(2));
            QCOMPARE(form->FindNodeByID(0)->FName, std::string("Archive"));
            form->close();
        }
    }

    // A position stored under another monitor set-up is moved onto the screen; the size stays.
    void AWindowPositionOffEveryScreenIsMovedOntoIt()
    {
        // The available area of the primary screen, which a moved window has to fit inside
        // entirely.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const struct {
            int top, left;
            bool moved;
        } cases[] = {{3000, 3000, true}, {-500, 10, true}, {30, -5000, true}, {55, 20, false}, {-10, 40, false}};
        for (const auto& c : cases) {
            StartUpEnvironment env;
            env.WriteConfiguredCabinet(env.Dir().Path() + "data/", "Sprokel2695");
            env.SetSetting("MainWindow", "Top", std::to_string(c.top));
            env.SetSetting("MainWindow", "Left", std::to_string(c.left));
            env.SetSetting("MainWindow", "Width", "400");
            env.SetSetting("MainWindow", "Height", "300");
            auto form = StartProgram();
            QVERIFY(CONTINUE);
            QCOMPARE(form->size(), QSize(400, 300));
            if (c.moved) {
                QVERIFY(screen.contains(QRect(form->pos(), form->size())));
            } else {
                // QPoint takes x, then y: left, then top.
                QCOMPARE(form->pos(), QPoint(c.left, c.top));
            }
            form->close();
        }
    }

    void GeometryFromTheFileWithDefaultsForWhatIsUnreadable()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        env.SetSetting("MainWindow", "Top", "55");
        // An unreadable Left falls back to the default of 10, while a readable Top of 55 is used;
        // the missing Height falls back to 800.
        env.SetSetting("MainWindow", "Left", "abc");
        env.SetSetting("MainWindow", "Width", "700");
        // The saved last folder of 999 comes back as 0 after the close.
        env.SetSetting("Main", "LastFolder", "999");
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        QCOMPARE(form->pos(), QPoint(10, 55));
        QCOMPARE(form->size(), QSize(700, 800));

        form->move(15, 25);
        form->resize(640, 480);
        form->close();
        QCOMPARE(S(env.Setting("Main", "LastFolder")), QString("0"));
        QCOMPARE(S(env.Setting("MainWindow", "Top")), QString("25"));
        QCOMPARE(S(env.Setting("MainWindow", "Left")), QString("15"));
        QCOMPARE(S(env.Setting("MainWindow", "Width")), QString("640"));
        QCOMPARE(S(env.Setting("MainWindow", "Height")), QString("480"));
    }

    void StaleWorkingCopiesGoAtStartAndClose()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        const std::string watch = location + "default/watchdir/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        (void)ForceDirectories(watch);
        {
            SqliteConnection db("prepare");
            db.Open(location + "default.db");
            // The schema is built directly, so the watch list row and the documents can be
            // inserted before the program opens the database.
            for (const char* statement : kSchemaStatements)
                db.ExecuteDirect(statement);
            db.ExecuteDirect("insert into watchlist (file_id, file_name, orig_ts, open_ts, link) values (5, '" +
                             watch + "BORVIK-5-20240101120000.txt', '20240101120000', '20240101120000', 0)");
            // The stale copies are of documents still there, so their names show them to be the program's.
            db.ExecuteDirect("insert into document (id, folder_id, name, type) values (6, 1, 'Six', '.txt'), "
                             "(7, 1, 'Seven', '.txt')");
        }
        WriteTextFile(watch + "BORVIK-5-20240101120000.txt", "still watched");
        // Copy 6 names an existing document but has no watch list row, so the start deletes it;
        // copy 5 has a row and goes to review.
        WriteTextFile(watch + "BORVIK-6-20240101120000.txt", "stale");
        // The copy still named is offered for review; Cancel keeps it watched.
        bool reviewed = false;
        // Queued before StartProgram, because the review dialog opens during the start.
        WhenModal<TSaveOrDiscardForm>([&reviewed](TSaveOrDiscardForm* review) {
            reviewed = true;
            ClickButton(*review, "BitBtn2");
        });
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        QVERIFY(reviewed);
        QVERIFY(FileExists(watch + "BORVIK-5-20240101120000.txt"));
        QVERIFY(!FileExists(watch + "BORVIK-6-20240101120000.txt"));

        // Written while the program runs and not on the watch list: closing removes it and leaves
        // the watched copy 5.
        WriteTextFile(watch + "BORVIK-7-20240101120000.txt", "stale by now");
        form->close();
        QVERIFY(FileExists(watch + "BORVIK-5-20240101120000.txt"));
        QVERIFY(!FileExists(watch + "BORVIK-7-20240101120000.txt"));
    }
};

BORVIK_FRONTEND_SUITE(StartUpTest);

#include "StartUpTest.moc"
