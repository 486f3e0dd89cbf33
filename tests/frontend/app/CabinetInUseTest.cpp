#include "frontend/dialogs/DisclaimerForm.h"
#include "frontend/mainwindow/MainForm.h"
#include "frontend/storeui/QtUserInterface.h"
#include "frontend/watch/SaveOrDiscardForm.h"
#include "platform/DirectoryLock.h"
#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "store/CabinetLock.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/PasswordCheck.h"
#include "store/SettingsLock.h"
#include "store/SharedState.h"
#include "tests/frontend/support/CabinetWindow.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// Every file and directory below `root` (and `root` itself), each with its
// modification time to the nanosecond and, for a file, its bytes: whatever a
// start writes, creates or deletes there shows as a difference.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> state;
    auto record = [&state](const std::filesystem::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return;
        std::string value = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        if (S_ISREG(info.st_mode))
            value += " " + ReadTextFile(path.string());
        state[path.string()] = value;
    };
    record(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        record(entry.path());
    return state;
}

// A cabinet as a run that has been used leaves it: tables and seed folders, a
// working copy still watched (the review would offer it) and a stale one (the
// clean-up would delete it).
void PrepareUsedCabinet(StartUpEnvironment& env, const std::string& location, const std::string& passwordSwitch,
                        const std::string& storedPassword = "")
{
    env.WriteConfiguredCabinet(location, passwordSwitch, storedPassword);
    env.SetSetting("MainWindow", "Top", "44");
    const std::string watch = location + "default/watchdir/";
    QVERIFY(ForceDirectories(watch));
    {
        SqliteConnection db("prepare");
        db.Open(location + "default.db");
        QVERIFY(CheckDataTables(db, true));
        db.ExecuteDirect("insert into watchlist (file_id, file_name, orig_ts, open_ts, link) values (5, '" + watch +
                         "BORVIK-5-20240101120000.txt', '20240101120000', '20240101120000', 0)");
    }
    WriteTextFile(watch + "BORVIK-5-20240101120000.txt", "still watched");
    WriteTextFile(watch + "BORVIK-6-20240101120000.txt", "stale");
}

bool Stopped(const TMainForm& form)
{
    return form.TerminateRequested() && !CONTINUE && !form.WatchList && !form.Timer1->isActive() &&
           !Shared().Connection.IsOpen();
}

}  // namespace

// Another program working in the cabinet stands in here as a lock held by the
// test itself: the start must see it the way it sees another process's.
class CabinetInUseTest : public QObject {
    Q_OBJECT
private slots:
    void ASecondStartShowsTheMessageAndWritesNothing()
    {
        StartUpEnvironment env;
        QtUserInterface ui;
        const std::string location = env.Dir().Path() + "data/";
        PrepareUsedCabinet(env, location, "Sprokel2695");
        DirectoryLock otherProgram(location + "default/");
        QVERIFY(otherProgram.Held());
        const auto cabinetBefore = Snapshot(location);
        const auto settingsBefore = Snapshot(env.Dir().Path() + "config");

        QString title;
        QString text;
        ModalWatch<QMessageBox> message([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        ModalWatch<TSaveOrDiscardForm> review([](TSaveOrDiscardForm* form) { ClickButton(*form, "BitBtn2"); });
        auto form = StartProgram();
        QCOMPARE(review.Count(), 0);
        QCOMPARE(message.Count(), 1);
        QVERIFY(Stopped(*form));
        QCOMPARE(title, QString("Borvik is already running"));
        QCOMPARE(text, S(CabinetInUseMessage(location + "default/")));
        QVERIFY(text.contains(S(location + "default/")));
        // Neither the start nor the close that follows it writes anything.
        form->close();
        form.reset();
        QVERIFY(Snapshot(location) == cabinetBefore);
        QVERIFY(Snapshot(env.Dir().Path() + "config") == settingsBefore);
    }

    void NoPasswordIsAskedForACabinetInUse()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        PrepareUsedCabinet(env, location, "Lumpa5842", HashStartupPassword("Open Sesame"));
        const auto cabinetBefore = Snapshot(location);
        {
            DirectoryLock otherProgram(location + "default/");
            auto form = StartProgram();
            QVERIFY(Stopped(*form));
            QCOMPARE(env.Ui().Log().size(), std::size_t(1));
            QVERIFY(env.Ui().Log().at(0).rfind("ShowInformation(Borvik is already running|", 0) == 0);
            form->close();
        }
        QVERIFY(Snapshot(location) == cabinetBefore);

        // Once the other program is gone, the next start asks for the password and runs.
        env.NextRun();
        env.Ui().AnswerPassword(std::string("Open Sesame"));
        WhenModal<TSaveOrDiscardForm>([](TSaveOrDiscardForm* review) { ClickButton(*review, "BitBtn2"); });
        auto form = StartProgram();
        QVERIFY(!form->TerminateRequested());
        QVERIFY(CONTINUE);
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {"AskPassword(Enter Password|Password)"}));
        // While it runs, the cabinet is its own.
        QVERIFY(!DirectoryLock(location + "default/").Held());
        form->close();
        form.reset();
        QVERIFY(DirectoryLock(location + "default/").Held());
    }

    // Two first starts at once, each with settings of its own, on the same
    // location: the later one must not take over the cabinet of the one that runs.
    void ASecondFirstStartOnTheSameLocationWritesNoSettings()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        QVERIFY(ForceDirectories(location + "default"));
        DirectoryLock otherProgram(location + "default/");
        WhenModal<TDisclaimerForm>([](TDisclaimerForm* dialog) { ClickButton(*dialog, "BitBtn2"); });
        env.Ui().AnswerDataLocation(location);
        auto form = StartProgram();
        QVERIFY(Stopped(*form));
        QCOMPARE(env.Ui().Calls("ShowInformation").size(), std::size_t(1));
        form->close();
        QVERIFY(!env.ConfigExists());
        QVERIFY(!PathExists(location + "default.db"));
    }

    // A cabinet whose directory is still to be made (a new one after the
    // question, on a drive that was replaced) is held once it is made.
    void ACabinetMadeDuringTheStartIsHeldFromThen()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        QVERIFY(DeleteFileIfExists(location + "default.db"));
        env.Ui().AnswerConfirm(true);
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        QVERIFY(DirectoryExists(location + "default"));
        QCOMPARE(DirectoryLock(location + "default/").Result(), DirectoryLock::Outcome::HeldElsewhere);
        form->close();
    }
};

// Another program started with the same settings stands in here as a lock on
// the settings directory held by the test itself.
class SettingsInUseTest : public QObject {
    Q_OBJECT
private slots:
    // Before anything else is shown or written: on a first start (the other
    // program still in its first-start dialogs) and on a configured one.
    void ASecondStartShowsOnlyTheMessageAndWritesNothing()
    {
        for (bool configured : {false, true}) {
            StartUpEnvironment env;
            QtUserInterface ui;
            const std::string location = env.Dir().Path() + "data/";
            const std::string settings = ConfigurationDirectory();
            QVERIFY(ForceDirectories(settings));
            if (configured)
                PrepareUsedCabinet(env, location, "Lumpa5842", HashStartupPassword("Open Sesame"));
            DirectoryLock otherProgram(settings);
            QVERIFY(otherProgram.Held());
            const auto before = Snapshot(env.Dir().Path());

            QStringList windows;
            QString text;
            ModalWatch<QDialog> anyWindow([&](QDialog* window) {
                windows << window->windowTitle();
                if (auto* box = qobject_cast<QMessageBox*>(window))
                    text = box->text();
                window->reject();
            });
            auto form = StartProgram();
            QVERIFY(Stopped(*form));
            QCOMPARE(windows, QStringList {"Borvik is already running"});
            QCOMPARE(text, S(SettingsInUseMessage(settings)));
            QVERIFY(text.contains(S(settings)));
            form->close();
            form.reset();
            QVERIFY(Snapshot(env.Dir().Path()) == before);
        }
    }
};

BORVIK_FRONTEND_SUITE(CabinetInUseTest);
BORVIK_FRONTEND_SUITE(SettingsInUseTest);

#include "CabinetInUseTest.moc"
