/*
 * Drives the start-up disclaimer and initial-configuration dialogs through their widgets, then
 * checks what they show and how they end. Each test builds a fresh form. Tests that need logged UI
 * calls or a scratch folder first create a StartUpEnvironment: its Ui() log records error and
 * confirmation calls, and AnswerConfirm sets the reply the next confirmation gets. Modal runs
 * register, with WhenModal and before exec(), what to do with the dialog of that type once it is
 * up. Non-modal runs show() the form, click its buttons directly, and then read result() and
 * visibility.
 */
#include "frontend/dialogs/DisclaimerForm.h"
#include "frontend/storeui/ConfigForm.h"
#include "platform/FileUtils.h"
#include "tests/frontend/support/FrontendTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace borvik;
using namespace borvik::test;

namespace {

// The exact log entry the quit confirmation leaves; one is expected per Quit click, whatever the
// answer.
const char kQuitQuestion[] =
    "Confirm(Quit Borvik?|If you do not finish setup Borvik will not be able to continue. Do you really want to quit "
    "now?)";

}  // namespace

class StartUpDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Geometry is compared to the pixel, so any change to the form's size must be carried into
    // this check.
    void DisclaimerLooksAsItShould()
    {
        TDisclaimerForm form;
        QCOMPARE(form.windowTitle(), QString("Please Read"));
        QCOMPARE(form.size(), QSize(553, 446));
        QCOMPARE(form.BitBtn2->text(), QString("I Agree"));
        QCOMPARE(form.BitBtn1->text(), QString("I Disagree"));
        QVERIFY(form.Memo1->isReadOnly());
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        const QString text = form.Memo1->toPlainText();
        // The notice must be exactly 23 pieces when split on newlines, so a trailing newline would
        // count as a 24th, empty piece; it must also be entirely upper case.
        QCOMPARE(text.split('\n').size(), 23);
        QCOMPARE(text, text.toUpper());
        QVERIFY(text.contains("\"AS IS\""));
    }

    void DisclaimerAgreesOnlyThroughIAgree()
    {
        // Each case names how the dialog is left and the exec() result expected: only BitBtn2 (I
        // Agree) accepts, while BitBtn1 and closing the window both reject.
        struct Case {
            const char* how;
            int expected;
        } cases[] = {{"agree", QDialog::Accepted}, {"disagree", QDialog::Rejected}, {"close", QDialog::Rejected}};
        for (const Case& c : cases) {
            TDisclaimerForm form;
            // Copied into a std::string so that the captured value is compared by content;
            // comparing the raw const char* with a literal would compare pointers.
            std::string how = c.how;
            WhenModal<TDisclaimerForm>([how](TDisclaimerForm* dialog) {
                if (how == "agree")
                    ClickButton(*dialog, "BitBtn2");
                else if (how == "disagree")
                    ClickButton(*dialog, "BitBtn1");
                else
                    dialog->close();
            });
            // exec() blocks until the handler registered above ends the dialog.
            QCOMPARE(form.exec(), c.expected);
        }
    }

    void ConfigFormLooksAsItShould()
    {
        TConfigForm form;
        QCOMPARE(form.windowTitle(), QString("Borvik - Initial Configuration"));
        QCOMPARE(form.size(), QSize(528, 258));
        QCOMPARE(form.Label1->text(), QString("Data Location:"));
        QVERIFY(form.Label1->font().bold());
        QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QCOMPARE(form.eLocation->width(), 390);
        QCOMPARE(form.BitBtn2->text(), QString("Continue"));
        QCOMPARE(form.BitBtn1->text(), QString("Quit"));
        QVERIFY(form.Memo1->isReadOnly());
        QVERIFY(form.Memo1->toPlainText().startsWith("Welcome to Borvik!"));
    }

    // Runs once for a folder that already exists and once for a three-level path that does not yet
    // exist. The text is typed with a leading space and tab and trailing spaces, and Continue must
    // write the trimmed path back into the field, create it, accept and hide the form.
    void ContinueTrimsCreatesAndAccepts()
    {
        StartUpEnvironment env;
        const std::string existing = env.Dir().Path() + "home";
        const std::string fresh = env.Dir().Path() + "a/b/c";
        for (const std::string& location : {existing, fresh}) {
            // Cleared on every pass so that the final empty-log check sees only this pass's calls.
            env.Ui().ClearLog();
            TConfigForm form;
            form.show();
            form.eLocation->setText(S(" \t" + location + "  "));
            ClickButton(form, "BitBtn2");
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QVERIFY(!form.isVisible());
            QCOMPARE(form.eLocation->text(), S(location));
            QVERIFY(DirectoryExists(location));
            QVERIFY(env.Ui().Log().empty());  // "ready" is the start-up's to say, once it is true
        }
    }

    // Return pressed in the location field must act as Continue; this depends on BitBtn2 being the
    // default button, which is checked first.
    void EnterInTheLocationContinues()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "by/enter";
        TConfigForm form;
        form.show();
        form.eLocation->setText(S(location));
        QVERIFY(form.BitBtn2->isDefault());
        QTest::keyClick(form.eLocation, Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(DirectoryExists(location));
        QVERIFY(env.Ui().Log().empty());  // "ready" is the start-up's to say, once it is true
    }

    // Typed locations must be made absolute before they are stored. A leading ~ expands from HOME,
    // which points at a scratch folder here, and a relative path is anchored at the current
    // directory, which is switched to the scratch root.
    void RelativeLocationsAreAnchoredBeforeTheyAreStored()
    {
        StartUpEnvironment env;
        const std::string home = env.Dir().Path() + "home";
        ScopedEnv homeVariable("HOME", home.c_str());
        const QString before = QDir::currentPath();
        QDir::setCurrent(S(env.Dir().Path()));
        const std::pair<std::string, std::string> cases[] = {
            {"~/Cabinet", home + "/Cabinet"},
            {"~", home},
            {"rel/data", env.Dir().Path() + "rel/data"},
        };
        for (const auto& [typed, stored] : cases) {
            TConfigForm form;
            form.show();
            form.eLocation->setText(S(typed));
            ClickButton(form, "BitBtn2");
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(form.eLocation->text(), S(stored));
            QVERIFY(DirectoryExists(stored));
        }
        // Shows that "~" was expanded each time and never created literally as a folder in the
        // current directory.
        QVERIFY(!DirectoryExists(env.Dir().Path() + "~"));
        // Puts the working directory back for the tests that follow.
        QDir::setCurrent(before);
    }

    // A path beneath a plain file cannot be created, so the form must stay visible with result 0,
    // keep the text as typed, and log exactly one ShowError that quotes the path.
    void ALocationThatCannotBeMadeKeepsTheDialogOpen()
    {
        StartUpEnvironment env;
        WriteTextFile(env.Dir().Path() + "plainfile", "not a directory");
        const std::string bad = env.Dir().Path() + "plainfile/data";
        TConfigForm form;
        form.show();
        form.eLocation->setText(S(bad));
        ClickButton(form, "BitBtn2");
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        QCOMPARE(form.eLocation->text(), S(bad));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {"ShowError(Ooops!|Borvik cannot use location \"" + bad +
                                                              "\" as its base folder. Please select another folder!)"}));

        env.Ui().ClearLog();
        // Whitespace alone trims to nothing: the field is emptied and a different error is logged.
        form.eLocation->setText("   ");
        ClickButton(form, "BitBtn2");
        QVERIFY(form.isVisible());
        QCOMPARE(form.eLocation->text(), QString());
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {"ShowError(Error|Cannot create empty directory)"}));
    }

    // Quit asks every time. A No leaves the form open, a Yes rejects it, and both answers leave
    // the same log entry.
    void QuitAsksAndOnlyYesGivesUp()
    {
        StartUpEnvironment env;
        TConfigForm form;
        form.show();
        env.Ui().AnswerConfirm(false);
        ClickButton(form, "BitBtn1");
        QVERIFY(form.isVisible());
        env.Ui().AnswerConfirm(true);
        ClickButton(form, "BitBtn1");
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kQuitQuestion, kQuitQuestion}));
    }

    // Closing the window rejects without a confirmation call, unlike the Quit button.
    void ClosingTheWindowQuitsWithoutAsking()
    {
        StartUpEnvironment env;
        TConfigForm form;
        WhenModal<TConfigForm>([](TConfigForm* dialog) { dialog->close(); });
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        QVERIFY(env.Ui().Log().empty());
    }

    // SpeedButton1 opens a QFileDialog, and the field changes only when that picker is accepted.
    void DirectoryPickerFillsTheLocationOnlyWhenConfirmed()
    {
        StartUpEnvironment env;
        const std::string chosen = env.Dir().Path() + "picked";
        (void)ForceDirectories(chosen);
        TConfigForm form;
        form.show();
        // The suggested folder does not exist, which is the case checked first.
        const QString suggested = S(env.Dir().Path() + "home/Borvik/Data/");
        form.eLocation->setText(suggested);

        // A location not made yet: the picker starts in the user's home, not where the program was started.
        QString startedIn;
        // Records where the picker opened, then cancels it, so the field must keep the suggestion.
        WhenModal<QFileDialog>([&](QFileDialog* picker) {
            startedIn = picker->directory().absolutePath();
            picker->reject();
        });
        form.SpeedButton1->click();
        // Both sides are canonicalised so that a home reached through a symbolic link still
        // compares equal.
        QCOMPARE(QFileInfo(startedIn).canonicalFilePath(), QFileInfo(QDir::homePath()).canonicalFilePath());
        QCOMPARE(form.eLocation->text(), suggested);

        // Accepting with the pre-made folder selected must copy that folder's path into the field.
        WhenModal<QFileDialog>([&](QFileDialog* picker) {
            picker->selectFile(S(chosen));
            QMetaObject::invokeMethod(picker, "accept");
        });
        form.SpeedButton1->click();
        QCOMPARE(form.eLocation->text(), S(chosen));
    }
};

BORVIK_FRONTEND_SUITE(StartUpDialogsTest);

#include "StartUpDialogsTest.moc"
