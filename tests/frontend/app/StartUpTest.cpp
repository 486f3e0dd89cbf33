/*
 * Drives program start-up and close through StartProgram with scripted answers, and checks what
 * each path leaves behind: the globals CONTINUE and USEPWD, Shared() state, the settings file, the
 * database's folder rows, window geometry and working copies. Most tests answer through env.Ui(),
 * whose log lists each question and notice in order; others use QtUserInterface so real dialogs
 * and message boxes appear and are answered by WhenModal or ModalWatch handlers set up before the
 * start. Every test makes its own StartUpEnvironment, and env.NextRun() comes between two starts
 * in the same one. Stopped sums up what a start that ended must show.
 */
#include "frontend/dialogs/DisclaimerForm.h"
#include "frontend/mainwindow/MainForm.h"
#include "frontend/storeui/ConfigForm.h"
#include "frontend/storeui/QtUserInterface.h"
#include "frontend/watch/SaveOrDiscardForm.h"
#include "platform/DirectoryLock.h"
#include "platform/FileState.h"
#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/PassPhrases.h"
#include "store/PasswordCheck.h"
#include "store/SharedState.h"
#include "store/StringCipher.h"
#include "store/WorkingCopyRecords.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/support/FileSizeLimit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace borvik;
using namespace borvik::test;

namespace {

// Names the settings file and the setting to mend.
std::string Corruption()
{
    // The log line of a start stopped by an unreadable password switch: a ShowError titled
    // "Ooooops!!" whose text names config.ini in the configuration directory.
    return "ShowError(Ooooops!!|Data corruption detected! Borvik cannot continue - please contact support!\n\nThe "
           "setting TimerDelay in section [Preferences] of the settings file \"" +
           ConfigurationDirectory() + "config.ini\" is missing or cannot be read.)";
}
// The last log line of a first start that finished.
const char kReady[] =
    "ShowNotice(Borvik is now ready for use. To set up additional preferences, please use \"Preferences\" menu.)";
// The notice goes on to name the database and the reason.
const char kDatabaseQuit[] =
    "ShowNotice(An error ocurred setting up the database; Borvik will now quit...\n\nThe database \"";
// The question asked for each start-up password try.
const char kAskPassword[] = "AskPassword(Enter Password|Password)";
// Logged after each miss, a cancelled prompt included.
const char kInvalidPassword[] = "ShowNotice(Invalid password)";

void AnswerDisclaimer(bool agree)
{
    // Answers the disclaimer when it goes modal: BitBtn2 agrees, BitBtn1 declines. It is called
    // before StartProgram, while the dialog is still to come.
    WhenModal<TDisclaimerForm>([agree](TDisclaimerForm* dialog) { ClickButton(*dialog, agree ? "BitBtn2" : "BitBtn1"); });
}

// Opens its own connection named "check" and counts the folder rows; a new cabinet has 3 seed
// folders.
int FolderRows(const std::string& database)
{
    SqliteConnection check("check");
    check.Open(database);
    return GetIntegerField(check, "select count(*) from folder");
}

bool Stopped(const TMainForm& form)
{
    // A start that ended has asked to terminate, cleared CONTINUE, made no watch list and left
    // Timer1 stopped; all four must hold.
    return form.TerminateRequested() && !CONTINUE && !form.WatchList && !form.Timer1->isActive();
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    // The disclaimer is agreed and the location answered: the cabinet is made under that location,
    // the switch is written and no password is asked.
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
        // The disclaimer is not in the log, being answered through WhenModal; the location dialog
        // offers home/Borvik/Data/ under the test directory.
        QCOMPARE(env.Ui().Log(),
                 (std::vector<std::string> {"AskDataLocation(" + env.Dir().Path() + "home/Borvik/Data/)", kReady}));
        QCOMPARE(S(env.Setting("Main", "DataPath")), S(location + "default/"));
        QCOMPARE(S(env.Setting("Main", "DBName")), S(location + "default.db"));
        // The switch is stored enciphered and must decipher to exactly this value;
        // UnreadablePasswordSwitchStopsBeforeTheDatabase shows that near variants stop the start.
        QCOMPARE(S(DecryptString(env.Setting("Preferences", "TimerDelay").value_or(""))), QString("Sprokel2695"));
        // The last folder and the window geometry are written only at the close, as checked below.
        QVERIFY(!env.Setting("Main", "LastFolder"));
        QVERIFY(!env.Setting("MainWindow", "Top"));
        QVERIFY(DirectoryExists(location + "default/"));
        QCOMPARE(FolderRows(location + "default.db"), 3);
        QVERIFY(Shared().Connection.IsOpen());
        // ENCRYPTION_KEY is set to DocumentPassPhrase() once the start has gone through.
        QCOMPARE(S(ENCRYPTION_KEY), S(DocumentPassPhrase()));
        QVERIFY(form->WatchList != nullptr);
        QVERIFY(form->Timer1->isActive());
        // With no geometry stored the window takes 10,30 and 1200x800, the values written back at
        // the close.
        QCOMPARE(form->pos(), QPoint(10, 30));
        QCOMPARE(form->size(), QSize(1200, 800));

        // The close stops Timer1, drops the watch list and writes the last folder and the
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
            // Each form lives in its own block, so the first is destroyed before the second start.
            auto first = StartProgram();
            QVERIFY(CONTINUE);
            // Geometry changed here must come back at the next start.
            first->move(120, 140);
            first->resize(900, 640);
            first->close();
        }
        {
            SqliteConnection extra("extra");
            extra.Open(location + "default.db");
            // A row the seeding does not make: a count of 4 after the second start shows that no
            // second set of seed rows was added.
            extra.ExecuteDirect("insert into folder (id, name, parent_id) values (7, 'Mine', 0)");
        }

        env.NextRun();
        auto second = StartProgram();
        QVERIFY(!second->TerminateRequested());
        QVERIFY(CONTINUE);
        QVERIFY(!Shared().FIRST_TIME);
        QVERIFY(env.Ui().Log().empty());  // no disclaimer, no set-up, no password
        // FilesDir and DBName are read from the settings the first start wrote.
        QCOMPARE(S(Shared().FilesDir), S(location + "default/"));
        QCOMPARE(S(Shared().DBName), S(location + "default.db"));
        QCOMPARE(second->pos(), QPoint(120, 140));
        QCOMPARE(second->size(), QSize(900, 640));
        QCOMPARE(FolderRows(location + "default.db"), 4);  // no second set of seed rows
        second->close();
    }

    // Uses QtUserInterface so the real set-up dialog and message boxes appear.
    void FirstRunThroughTheRealDialogs()
    {
        // Quit answered No, then Yes: start-up ends and nothing is written.
        {
            StartUpEnvironment env;
            QtUserInterface ui;
            QStringList questions;
            bool stillOpenAfterNo = false;
            AnswerDisclaimer(true);
            // The message box handler is set up inside the dialog's handler, before each click, so
            // each Quit question gets the answer meant for that click: No first, then Yes.
            WhenModal<TConfigForm>([&](TConfigForm* dialog) {
                WhenModal<QMessageBox>([&](QMessageBox* box) {
                    questions << box->windowTitle();
                    box->button(QMessageBox::No)->click();
                });
                ClickButton(*dialog, "BitBtn1");
                // Read once the first click returns: No must leave the dialog open.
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
            // Quitting writes no settings and makes no folder under home.
            QVERIFY(!env.ConfigExists());
            QVERIFY(!PathExists(env.Dir().Path() + "home/Borvik"));
        }
        // The suggested location accepted unchanged.
        {
            StartUpEnvironment env;
            QtUserInterface ui;
            // The location the dialog should offer when the user types nothing.
            const std::string suggested = env.Dir().Path() + "home/Borvik/Data/";
            QString offered;
            AnswerDisclaimer(true);
            WhenModal<TConfigForm>([&](TConfigForm* dialog) {
                offered = dialog->eLocation->text();
                // Accepts the box that follows OK, so the start goes on.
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
            // A new environment each round, so the first round leaves nothing for the second.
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
            // Closing a start that stopped must write no settings either.
            form->close();
            QVERIFY(!env.ConfigExists());
        }
    }

    void QuitDataLocationWritesNothing()
    {
        StartUpEnvironment env;
        AnswerDisclaimer(true);
        // No location is the user quitting the dialog.
        env.Ui().AnswerDataLocation(std::nullopt);
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QVERIFY(!env.ConfigExists());
        form->close();
        QVERIFY(!env.ConfigExists());
        form.reset();  // the program has ended: its settings are free for the next start

        // A settings file without a location: the dialog again, but no disclaimer.
        env.NextRun();
        // A settings file with only a column width: it exists but names no location.
        env.SetSetting("FileList", "Column0", "120");
        // Kept to show that the second start does not change the file at all.
        const std::string before = ReadTextFile(env.ConfigFile());
        env.Ui().AnswerDataLocation(std::nullopt);
        auto again = StartProgram();
        QVERIFY(Stopped(*again));
        QVERIFY(!Shared().FIRST_TIME);
        // Exactly one question, the location dialog, and nothing else logged.
        QCOMPARE(env.Ui().Calls("AskDataLocation").size(), std::size_t(1));
        QCOMPARE(env.Ui().Log().size(), std::size_t(1));
        QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
    }

    // A settings file without a location: the location chosen now gets a
    // whole cabinet, as on a first start; a tree without folders would leave
    // nothing to add documents or folders to.
    void LocationWithoutConfigFileMakesAWholeCabinet()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        // As in the quit case, the settings file names no location, so no disclaimer is shown.
        env.SetSetting("FileList", "Column0", "120");
        env.Ui().AnswerDataLocation(location);
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        QCOMPARE(FolderRows(location + "default.db"), 3);
        QCOMPARE(S(DecryptString(env.Setting("Preferences", "TimerDelay").value_or(""))), QString("Sprokel2695"));
        // The ready notice is the last line once the cabinet is whole.
        QCOMPARE(env.Ui().Log().back(), std::string(kReady));
    }

    // A full disk on the first start: when there is no cabinet yet, it cannot
    // be made and nothing of it is left; when there is one (the settings were
    // lost), the settings cannot be written. The error is shown, start-up
    // ends, "ready" is never said and the settings file is as it was.
    void AnErrorDuringStartUpIsShownAndEndsIt()
    {
        // false: the cabinet must still be made; true: only the settings must be written.
        for (const bool cabinetThere : {false, true}) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            if (cabinetThere) {
                // The tables made here are the cabinet whose settings were lost.
                QVERIFY(ForceDirectories(location));
                SqliteConnection db("prepare");
                db.Open(location + "default.db");
                QVERIFY(CheckDataTables(db, true));
            }
            // The location is absent, so the location dialog comes without the disclaimer.
            env.SetSetting("FileList", "Column0", "120");
            const std::string before = ReadTextFile(env.ConfigFile());
            env.Ui().AnswerDataLocation(location);
            std::unique_ptr<TMainForm> form;
            {
                FileSizeLimit fullDisk(before.size() + 8);  // neither the settings file nor a database can grow
                form = StartProgram();
            }
            // The limit is gone here, so the close below runs on a disk with room.
            QVERIFY(Stopped(*form));
            const std::vector<std::string>& log = env.Ui().Log();
            // With a cabinet: the location question, then the write error, 2 lines, and the
            // database keeps its 3 folders. Without: the question, the table-check error and the
            // quit notice, 3 lines.
            if (cabinetThere) {
                QCOMPARE(log.size(), std::size_t(2));
                QVERIFY(log.at(1).rfind("ShowError(Error|", 0) == 0);
                QCOMPARE(FolderRows(location + "default.db"), 3);
            } else {
                QCOMPARE(log.size(), std::size_t(3));
                QVERIFY(log.at(1).rfind("ShowError(Error checking table|", 0) == 0);
                QVERIFY2(S(log.at(2)).startsWith(kDatabaseQuit), qPrintable(S(log.at(2))));
                // Neither the database nor the .new file nor its journal is left.
                QVERIFY(!PathExists(location + "default.db"));
                QVERIFY(!PathExists(location + "default.db.new"));
                QVERIFY(!PathExists(location + "default.db.new-journal"));
            }
            // The settings file is byte for byte as before, both at the stop and after the close.
            QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
            form->close();
            QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
        }
    }

    void UnreadablePasswordSwitchStopsBeforeTheDatabase()
    {
        // Six values that must each stop the start: empty, text not enciphered, enciphered empty
        // text, another letter case, a trailing space, and "%%%%".
        const std::string values[] = {"", "not enciphered at all", EncryptString(""), EncryptString("lumpa5842"),
                                      EncryptString("Sprokel2695 "), "%%%%"};
        for (const std::string& value : values) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            env.WriteConfiguredCabinet(location, "Sprokel2695");
            // WriteConfiguredCabinet wrote the right switch; this value replaces it.
            env.SetSetting("Preferences", "TimerDelay", value);
            const std::string before = ReadTextFile(env.ConfigFile());
            auto form = StartProgram();
            QVERIFY(Stopped(*form));
            QCOMPARE(env.Ui().Log(), (std::vector<std::string> {Corruption()}));
            QCOMPARE(FileSize(location + "default.db"), 0u);  // never opened
            form->close();
            // A stopped start leaves the settings untouched, even after the close.
            QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));
        }

        // A settings file that lacks the switch altogether.
        StartUpEnvironment env;
        // The cabinet is named, but TimerDelay is absent.
        env.SetSetting("Main", "DataPath", env.Dir().Path() + "data/default/");
        env.SetSetting("Main", "DBName", env.Dir().Path() + "data/default.db");
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {Corruption()}));
    }

    void PasswordRightOnTheSecondTry()
    {
        // The hashed form, and a plain value written by an older version.
        for (bool hashed : {true, false}) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            // Both stored forms must take the same answers.
            env.WriteConfiguredCabinet(location, "Lumpa5842", hashed ? HashStartupPassword("Open Sesame") : "Open Sesame");
            // A first answer that differs only in letter case is a miss; the second is right.
            env.Ui().AnswerPassword(std::string("open sesame"));
            env.Ui().AnswerPassword(std::string("Open Sesame"));
            auto form = StartProgram();
            QVERIFY(!form->TerminateRequested());
            QVERIFY(CONTINUE);
            QVERIFY(USEPWD);
            // One miss: question, notice, question, then the start goes on with USEPWD set.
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
        // Three misses: a wrong word, a cancelled prompt (std::nullopt) and the right words in the
        // wrong case.
        env.Ui().AnswerPassword(std::string("a"));
        env.Ui().AnswerPassword(std::nullopt);
        env.Ui().AnswerPassword(std::string("OPEN SESAME"));
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kAskPassword, kInvalidPassword, kAskPassword,
                                                              kInvalidPassword, kAskPassword, kInvalidPassword}));
        QCOMPARE(FileSize(location + "default.db"), 0u);  // never opened
        // The copy left in watchdir is neither removed nor changed by a start that stops.
        QCOMPARE(S(ReadTextFile(copy)), QString("edited"));
        form->close();
        // A stopped start writes no window geometry at the close.
        QVERIFY(!env.Setting("MainWindow", "Top"));
    }

    void ADatabaseThatCannotBeOpenedEndsTheProgram()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        // A database name in a folder that does not exist.
        env.SetSetting("Main", "DBName", env.Dir().Path() + "missing/dir/default.db");
        env.Ui().AnswerConfirm(true);  // a new cabinet there, which cannot be made
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        // The log runs: the Confirm question, the error, the quit notice.
        QCOMPARE(env.Ui().Calls("ShowError").size(), std::size_t(1));
        QCOMPARE(env.Ui().Calls("Confirm").size(), std::size_t(1));
        QVERIFY(env.Ui().Log().at(1).rfind("ShowError(Error|", 0) == 0);
        QVERIFY2(S(env.Ui().Log().at(2)).startsWith(kDatabaseQuit), qPrintable(S(env.Ui().Log().at(2))));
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
        // No connection is opened for the empty name.
        QVERIFY(!Shared().Connection.IsOpen());
        QCOMPARE(env.Ui().Log().size(), std::size_t(2));
        QVERIFY(env.Ui().Log().at(0).rfind("ShowError(Error|", 0) == 0);
        QVERIFY2(S(env.Ui().Log().at(1)).startsWith(kDatabaseQuit), qPrintable(S(env.Ui().Log().at(1))));
        form->close();
        QVERIFY(!env.Setting("MainWindow", "Top"));
    }

    void AFailedTableCheckEndsTheProgram()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        (void)ForceDirectories(location);
        // 4096 bytes of 'x' are no SQLite file, so the table check reports an error.
        WriteTextFile(location + "default.db", std::string(4096, 'x'));
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Log().size(), std::size_t(2));
        QVERIFY(env.Ui().Log().at(0).rfind("ShowError(Error checking table|", 0) == 0);
        QVERIFY2(S(env.Ui().Log().at(1)).startsWith(kDatabaseQuit), qPrintable(S(env.Ui().Log().at(1))));
        form->close();
        QVERIFY(!env.Setting("MainWindow", "Top"));
    }

    // A database that is gone since the last start (an unplugged drive, an
    // unmounted share) is made again only when the user says so.
    void AMissingCabinetIsMadeAgainOnlyWhenTheUserSaysSo()
    {
        // false: the user answers No; true: the user answers Yes.
        for (const bool yes : {false, true}) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "unplugged/";
            env.WriteConfiguredCabinet(location, "Sprokel2695");
            // Removes the database WriteConfiguredCabinet made, as if its drive were gone.
            QVERIFY(DeleteFileIfExists(location + "default.db"));
            const std::string before = ReadTextFile(env.ConfigFile());
            env.Ui().AnswerConfirm(yes);
            auto form = StartProgram();
            // The full question names the database path.
            QCOMPARE(S(env.Ui().Log().at(0)),
                     S("Confirm(Cabinet not found|Borvik cannot find its database \"" + location +
                       "default.db\". If it lies on a drive or network share that is not connected now, answer No, "
                       "connect it and start Borvik again.\n\nCreate a new, empty cabinet at this location?)"));
            if (!yes) {
                QVERIFY(Stopped(*form));
                // No writes: neither the database nor the files folder is made, and the settings
                // stay as they were.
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
        // The primary screen's available area, where a moved window must end up.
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
                // A moved window must lie wholly within the available area.
                QVERIFY(screen.contains(QRect(form->pos(), form->size())));
            } else {
                // pos is (left, top), the reverse of the case fields.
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
        // Top is readable, Left is not, and Height is never set.
        env.SetSetting("MainWindow", "Top", "55");
        env.SetSetting("MainWindow", "Left", "abc");
        env.SetSetting("MainWindow", "Width", "700");
        env.SetSetting("Main", "LastFolder", "999");
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        // Left falls back to 10 and Height to 800, the first-start defaults; Top and Width come
        // from the file.
        QCOMPARE(form->pos(), QPoint(10, 55));
        QCOMPARE(form->size(), QSize(700, 800));

        form->move(15, 25);
        form->resize(640, 480);
        form->close();
        // LastFolder 999 was read, but the close writes 0.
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
        // The cabinet's working copies live in watchdir inside its files folder.
        const std::string watch = location + "default/watchdir/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        (void)ForceDirectories(watch);
        {
            SqliteConnection db("prepare");
            db.Open(location + "default.db");
            // The schema is built by hand, so only the rows inserted below exist.
            for (const char* statement : kSchemaStatements)
                db.ExecuteDirect(statement);
            // A watch list row keeps copy 5 in use.
            db.ExecuteDirect("insert into watchlist (file_id, file_name, orig_ts, open_ts, link) values (5, '" +
                             watch + "BORVIK-5-20240101120000.txt', '20240101120000', '20240101120000', 0)");
            // Documents 6 and 7, whose copies are checked below.
            db.ExecuteDirect("insert into document (id, folder_id, name, type) values (6, 1, 'Six', '.txt'), "
                             "(7, 1, 'Seven', '.txt')");
            // The stale copy, as the program wrote it.
            WriteTextFile(watch + "BORVIK-6-20240101120000.txt", "stale");
            // The record uses the resolved path and the state the file has right now; a path that
            // cannot be resolved would be recorded as an empty name.
            const std::string real = RealPath(watch + "BORVIK-6-20240101120000.txt").value_or("");
            db.ExecuteDirect("insert into working_copy (file_name, file_state) values ('" + real + "', '" +
                             FileStateText(*FileStateOf(real)) + "')");
        }
        // Copy 5 exists on disk, so its watch list row has a file behind it.
        WriteTextFile(watch + "BORVIK-5-20240101120000.txt", "still watched");
        // The copy still named is offered for review; Cancel keeps it watched.
        bool reviewed = false;
        // The review of the watched copy; BitBtn2 is the Cancel named above.
        WhenModal<TSaveOrDiscardForm>([&reviewed](TSaveOrDiscardForm* review) {
            reviewed = true;
            ClickButton(*review, "BitBtn2");
        });
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        QVERIFY(reviewed);
        QVERIFY(FileExists(watch + "BORVIK-5-20240101120000.txt"));
        // Copy 6 is recorded but not watched, so the start removes it.
        QVERIFY(!FileExists(watch + "BORVIK-6-20240101120000.txt"));

        WriteTextFile(watch + "BORVIK-7-20240101120000.txt", "stale by now");
        // Recorded while the program runs, so the close removes it and keeps the watched copy 5.
        RecordWorkingCopy(watch + "BORVIK-7-20240101120000.txt");
        form->close();
        QVERIFY(FileExists(watch + "BORVIK-5-20240101120000.txt"));
        QVERIFY(!FileExists(watch + "BORVIK-7-20240101120000.txt"));
    }

    // "Ready for use" is said once it is true: the settings are written, the
    // settings and the cabinet are held and the cabinet has its folders. Not
    // before, and never when the start-up then stops.
    void ReadyForUseIsSaidOnlyOnceTrue()
    {
        // Free: nothing is in the way. CabinetInUse: another program holds the cabinet.
        // SettingsCannotBeWritten: the settings file cannot grow.
        enum class Scene { Free, CabinetInUse, SettingsCannotBeWritten };
        for (const Scene scene : {Scene::Free, Scene::CabinetInUse, Scene::SettingsCannotBeWritten}) {
            StartUpEnvironment env;
            QtUserInterface ui;
            const std::string location = env.Dir().Path() + "data/";
            const std::string cabinet = location + "default/";
            // Made only in their scene and released when the round ends.
            std::optional<DirectoryLock> otherProgram;
            std::optional<FileSizeLimit> fullDisk;
            if (scene == Scene::CabinetInUse) {
                QVERIFY(ForceDirectories(cabinet));
                otherProgram.emplace(cabinet);
            }
            if (scene == Scene::SettingsCannotBeWritten) {
                // A cabinet whose settings were lost: only the settings are written.
                QVERIFY(ForceDirectories(location));
                SqliteConnection db("prepare");
                db.Open(location + "default.db");
                QVERIFY(CheckDataTables(db, true));
            }
            QStringList boxes;
            QStringList readyWhen;
            // Every message box of the run is recorded by its first line; at the ready notice four
            // facts are also checked at the moment it appears.
            ModalWatch<QMessageBox> anyBox([&](QMessageBox* box) {
                boxes << box->text().section('\n', 0, 0);
                if (box->text().startsWith("Borvik is now ready for use.")) {
                    // What holds at the moment the user is told.
                    if (S(env.Setting("Main", "DataPath")) != S(cabinet) ||
                        S(env.Setting("Main", "DBName")) != S(location + "default.db"))
                        readyWhen << "settings not written";
                    // A new lock attempt that reports HeldElsewhere shows that the running program
                    // holds the folder.
                    if (DirectoryLock(ConfigurationDirectory()).Result() != DirectoryLock::Outcome::HeldElsewhere)
                        readyWhen << "settings not held";
                    if (DirectoryLock(cabinet).Result() != DirectoryLock::Outcome::HeldElsewhere)
                        readyWhen << "cabinet not held";
                    if (!FileExists(location + "default.db") || FolderRows(location + "default.db") != 3)
                        readyWhen << "no folders";
                }
                // Ok lets the start go on.
                box->button(QMessageBox::Ok)->click();
            });
            if (scene == Scene::SettingsCannotBeWritten)
                env.SetSetting("FileList", "Column0", "120");  // the dialog without the disclaimer
            else
                AnswerDisclaimer(true);
            WhenModal<TConfigForm>([&](TConfigForm* dialog) {
                dialog->eLocation->setText(S(location));
                if (scene == Scene::SettingsCannotBeWritten)
                    fullDisk.emplace(ReadTextFile(env.ConfigFile()).size() + 8);
                ClickButton(*dialog, "BitBtn2");
            });
            auto form = StartProgram();
            // Lifted before the close writes the geometry.
            fullDisk.reset();
            const QString said = boxes.join(" / ");
            if (scene == Scene::Free) {
                QVERIFY2(!form->TerminateRequested(), qPrintable(said));
                // Only the ready notice was shown, and readyWhen stays empty: all four facts held.
                QCOMPARE(boxes, QStringList {"Borvik is now ready for use. To set up additional preferences, please "
                                             "use \"Preferences\" menu."});
                QCOMPARE(readyWhen, QStringList {});
            } else {
                QVERIFY2(Stopped(*form), qPrintable(said));
                QCOMPARE(boxes.size(), 1);
                QVERIFY2(!boxes.at(0).startsWith("Borvik is now ready"), qPrintable(said));
                // The single box is the reason the start stopped, never the ready notice.
                const char* stop = scene == Scene::CabinetInUse ? "Borvik is already running with this cabinet:"
                                                                 : "Unable to write to file";
                QVERIFY2(boxes.at(0).startsWith(stop), qPrintable(said));
            }
            form->close();
        }
    }

    // A database that has its tables but neither a folder nor a document was
    // left by a first start cut off while the rows were made one by one: the
    // next start gives it its folders.
    void ACabinetWithoutFoldersGetsThemAtTheNextStart()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        {
            SqliteConnection db("prepare");
            db.Open(location + "default.db");
            for (const char* statement : kSchemaStatements)
                db.ExecuteDirect(statement);
            // Tables and one category, but no folder and no document.
            db.ExecuteDirect("INSERT OR IGNORE INTO CATEGORY (ID, NAME) VALUES (0, 'General')");
        }
        auto form = StartProgram();
        QVERIFY2(!form->TerminateRequested(), qPrintable(S(env.Ui().Log().empty() ? "" : env.Ui().Log().front())));
        // The cabinet is mended without any question.
        QVERIFY(env.Ui().Log().empty());
        QCOMPARE(FolderRows(location + "default.db"), 3);
        QVERIFY(form->FindNodeByID(0) && form->FindNodeByID(1) && form->FindNodeByID(2));
        // Folder 2 is Pictures, as the seed set names it.
        QCOMPARE(S(form->FindNodeByID(2)->FName), QString("Pictures"));
        form->close();
    }

    // Settings that name a cabinet whose directory is there but empty and whose
    // database was never made: a first start cut off between the two by an
    // earlier build. Not a drive that is not connected: the cabinet is made
    // without the question.
    void ACabinetNeverFinishedIsMadeWithoutAsking()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        // The database is removed while its files folder stays there, empty.
        QVERIFY(DeleteFileIfExists(location + "default.db"));
        QVERIFY(ForceDirectories(location + "default"));
        auto form = StartProgram();
        QVERIFY2(!form->TerminateRequested(), qPrintable(S(env.Ui().Log().empty() ? "" : env.Ui().Log().front())));
        // No Confirm question is asked for the empty folder.
        QVERIFY(env.Ui().Log().empty());
        QCOMPARE(FolderRows(location + "default.db"), 3);
        QVERIFY(form->FindNodeByID(0) && form->FindNodeByID(1) && form->FindNodeByID(2));
        form->close();
    }

    // The settings need a configuration home only: with XDG_CONFIG_HOME and no
    // HOME a configured cabinet runs, and a first start suggests no location
    // rather than one in the shared temporary directory.
    void WithoutAHomeNoLocationIsSuggested()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        // HOME is unset only while noHome lives, which covers both starts.
        ScopedEnv noHome("HOME", nullptr);
        AnswerDisclaimer(true);
        env.Ui().AnswerDataLocation(location);
        auto first = StartProgram();
        QVERIFY(!first->TerminateRequested());
        // "AskDataLocation()" with nothing inside: no location is suggested.
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {"AskDataLocation()", kReady}));
        QCOMPARE(S(env.Setting("Main", "DataPath")), S(location + "default/"));
        first->close();
        // The form is destroyed before the next run, so its settings are free.
        first.reset();

        env.NextRun();
        auto again = StartProgram();
        QVERIFY(!again->TerminateRequested());
        // The second start asks nothing.
        QVERIFY(env.Ui().Log().empty());
        QCOMPARE(FolderRows(location + "default.db"), 3);
        again->close();
    }
};

BORVIK_FRONTEND_SUITE(StartUpTest);

#include "StartUpTest.moc"
