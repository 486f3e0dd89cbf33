#include "frontend/dialogs/DisclaimerForm.h"
#include "frontend/mainwindow/MainForm.h"
#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "platform/Sqlite.h"
#include "store/CabinetDatabase.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/SharedState.h"
#include "store/StringCipher.h"
#include "tests/frontend/support/CabinetWindow.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace borvik;
using namespace borvik::test;

namespace {

constexpr char kLocationVariable[] = "BORVIK_FIRST_START_LOCATION";

void AgreeToTheDisclaimer(TDisclaimerForm* dialog)
{
    ClickButton(*dialog, "BitBtn2");
}

// The safe writer's fresh files in a directory: what a write cut off by a kill leaves.
std::vector<std::string> SafeWriterFiles(const std::string& directory)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().rfind(kSafeWriteMarker, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

int FolderRows(const std::string& database)
{
    SqliteConnection check("check");
    check.Open(database);
    return GetIntegerField(check, "select count(*) from folder");
}

QString Joined(const std::vector<std::string>& lines)
{
    QStringList all;
    for (const std::string& line : lines)
        all << S(line);
    return all.join(" / ");
}

// Runs a first start in a process of its own (FirstStartToBeKilled below), in
// this test's home, agreeing and choosing `location`, with the preloaded
// library told to kill it with SIGKILL at the `count`th time of `variable`
// (see KillAtStartUpWrite.cpp), whose line on standard error begins with
// "killed " + `what`. Answers "killed", or "ran" when the start came to its
// end before that; anything else says how the child ended otherwise.
QString FirstStartKilledAt(const char* variable, const char* what, int count, const std::string& location)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", BORVIK_KILL_AT_START_UP_WRITE_LIBRARY);
    environment.insert(variable, QString::number(count));
    environment.insert(kLocationVariable, S(location));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"FirstStartToBeKilled"});
    if (!child.waitForStarted(30000) || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return "the child did not run to its end";
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    const bool killed = output.contains(QString("killed %1 %2\n").arg(what).arg(count));
    // Killed where asked, or, when the start does that fewer times, run through.
    if (killed != (child.exitStatus() == QProcess::CrashExit) || (!killed && child.exitCode() != 0))
        return "the child ended otherwise: " + output;
    return killed ? "killed" : "ran";
}

QString FirstStartKilledBeforeSettingsWrite(int write, const std::string& location)
{
    return FirstStartKilledAt("BORVIK_KILL_AT_SETTINGS_WRITE", "before settings write", write, location);
}

}  // namespace

// A first start in the real program is killed (SIGKILL, in a process of its
// own) just before each of its writes of the settings file, with the new file
// complete beside "config.ini"; the next start must come up, with the
// first-start dialogs or straight to the main window, never stopped by half
// a set of settings.
class InterruptedFirstStartTest : public QObject {
    Q_OBJECT
private slots:
    void AKilledFirstStartKeepsNoLaterStartOut()
    {
        for (int write : {1, 2, 3}) {
            StartUpEnvironment env;
            const std::string location = env.Dir().Path() + "data/";
            const QString outcome = FirstStartKilledBeforeSettingsWrite(write, location);
            QVERIFY2(outcome == "killed" || outcome == "ran", qPrintable(outcome));
            // The first write cuts every first start off.
            QVERIFY(write > 1 || outcome == "killed");

            const std::string settings = ConfigurationDirectory();
            const std::vector<std::string> leftovers = SafeWriterFiles(settings);
            if (outcome == "killed")
                QVERIFY2(!leftovers.empty(), "the kill came before the new settings file was complete");
            // As a kill some time before this start leaves them.
            for (const std::string& leftover : leftovers)
                std::filesystem::last_write_time(leftover,
                                                 std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

            const bool firstStartAgain = !env.ConfigExists();
            env.NextRun();
            ModalWatch<TDisclaimerForm> disclaimer(AgreeToTheDisclaimer);
            if (firstStartAgain)
                env.Ui().AnswerDataLocation(location);
            auto form = StartProgram();
            const QString said = QString("killed before write %1: ").arg(write) + Joined(env.Ui().Log());
            QVERIFY2(!form->TerminateRequested(), qPrintable(said));
            QVERIFY2(CONTINUE, qPrintable(said));
            QVERIFY2(env.Ui().Calls("ShowError").empty(), qPrintable(said));
            QCOMPARE(disclaimer.Count(), firstStartAgain ? 1 : 0);
            QCOMPARE(env.Ui().Calls("AskDataLocation").size(), std::size_t(firstStartAgain ? 1 : 0));
            QCOMPARE(S(env.Setting("Main", "DataPath")), S(location + "default/"));
            QCOMPARE(S(env.Setting("Main", "DBName")), S(location + "default.db"));
            QCOMPARE(S(DecryptString(env.Setting("Preferences", "TimerDelay").value_or(""))), QString("Sprokel2695"));
            QCOMPARE(FolderRows(location + "default.db"), 3);
            // The cut-off write's file is gone with the start.
            QVERIFY2(SafeWriterFiles(settings).empty(), qPrintable(said));
            form->close();
        }
    }
};

// A first start in the real program is killed (SIGKILL, in a process of its
// own) right after each of its database commits, and right after each of its
// writes of the settings file. The next start must either run the first start
// again or open the cabinet with its three folders: never an empty tree, never
// a question about a cabinet that the program itself never finished.
class KilledFirstStartTest : public QObject {
    Q_OBJECT
private slots:
    void TheNextStartReachesAWholeCabinet()
    {
        const struct {
            const char* variable;
            const char* what;
        } moments[] = {
            {"BORVIK_KILL_AFTER_COMMIT", "after commit"},
            {"BORVIK_KILL_AFTER_SETTINGS_WRITE", "after settings write"},
        };
        for (const auto& moment : moments) {
            QString outcome;
            // Until the first start comes to its end before the kill; bounded, should it never.
            for (int count = 1; count <= 30 && outcome != "ran"; ++count) {
                StartUpEnvironment env;
                const std::string location = env.Dir().Path() + "data/";
                outcome = FirstStartKilledAt(moment.variable, moment.what, count, location);
                QVERIFY2(outcome == "killed" || outcome == "ran", qPrintable(outcome));
                // Every first start commits and writes its settings at least once.
                QVERIFY(count > 1 || outcome == "killed");

                const bool firstStartAgain = !env.ConfigExists();
                env.NextRun();
                ModalWatch<TDisclaimerForm> disclaimer(AgreeToTheDisclaimer);
                if (firstStartAgain)
                    env.Ui().AnswerDataLocation(location);
                auto form = StartProgram();
                // A question nobody scripted (the "Cabinet not found" one) ends the start with an error box.
                const QString said = QString("%1 %2, %3: ").arg(moment.what).arg(count).arg(outcome) +
                                     Joined(env.Ui().Log());
                QVERIFY2(!form->TerminateRequested(), qPrintable(said));
                QVERIFY2(env.Ui().Calls("ShowError").empty(), qPrintable(said));
                QVERIFY2(env.Ui().Calls("Confirm").empty(), qPrintable(said));
                QCOMPARE(disclaimer.Count(), firstStartAgain ? 1 : 0);
                QCOMPARE(FolderRows(location + "default.db"), 3);
                QStringList tree;
                for (std::int32_t id : {0, 1, 2})
                    tree << (form->FindNodeByID(id) ? S(form->FindNodeByID(id)->FName) : QString("<none>"));
                QVERIFY2(tree == (QStringList {"Archive", "Documents", "Pictures"}),
                         qPrintable(said + " / " + tree.join(",")));
                // A build cut off beside the database is gone with the start that made it whole.
                QVERIFY(!PathExists(CabinetDatabaseBuildName(location + "default.db")));
                form->close();
            }
            QCOMPARE(outcome, QString("ran"));
        }
    }
};

// The child side of InterruptedFirstStartTest and KilledFirstStartTest: a first start that agrees to
// the disclaimer and chooses the location it is given. Run on its own, it
// does nothing.
class FirstStartToBeKilled : public QObject {
    Q_OBJECT
private slots:
    void FirstStart()
    {
        const char* location = std::getenv(kLocationVariable);
        if (!location)
            QSKIP("run by InterruptedFirstStartTest in a process of its own");
        ResetSharedState();
        ScriptedUserInterface ui;
        ModalWatch<TDisclaimerForm> disclaimer(AgreeToTheDisclaimer);
        ui.AnswerDataLocation(std::string(location));
        auto form = StartProgram();
        QVERIFY(!form->TerminateRequested());
        QCOMPARE(disclaimer.Count(), 1);
    }
};

BORVIK_FRONTEND_SUITE(InterruptedFirstStartTest);
BORVIK_FRONTEND_SUITE(KilledFirstStartTest);
BORVIK_FRONTEND_SUITE(FirstStartToBeKilled);

#include "InterruptedFirstStartTest.moc"
