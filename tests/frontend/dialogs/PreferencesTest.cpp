/*
 * Tests the preferences dialog's start-up password setting: how the dialog looks, switching the
 * password on and off, how it is stored in the settings file, the prompts at the next start, and
 * the refusal of empty or mismatched entries or of a save that fails. Each test builds a
 * StartUpEnvironment, writes a configured cabinet and usually starts the program. It then works
 * the dialog through InPreferences and checks the logged UI calls and the decrypted settings.
 * Restart ends the run and starts a new one, queuing its password answers before StartProgram,
 * because the prompts come during the start.
 */
#include "frontend/dialogs/PreferencesForm.h"
#include "frontend/mainwindow/MainForm.h"
#include "platform/FileUtils.h"
#include "store/PasswordCheck.h"
#include "store/SharedState.h"
#include "store/StringCipher.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/support/FileSizeLimit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace borvik;
using namespace borvik::test;

namespace {

// The UI log records each call as its name with the arguments joined by '|', and the tests compare
// these strings exactly.
const char kAskPassword[] = "AskPassword(Enter Password|Password)";
const char kInvalidPassword[] = "ShowNotice(Invalid password)";
const char kReminder[] =
    "ShowNotice(You have set the password. Please do not forget it otherwise you will not be able to login to "
    "Borvik!)";
const char kNoPasswordSet[] = "ShowError(Password Error|If you request a password, you should set some password...)";
const char kPasswordsDiffer[] = "ShowError(Password Error|Passwords you entered do not match.)";

// Closes the program (its shut-down writes the settings) and starts it again,
// answering the password prompts of the new start with `passwords` in turn.
void Restart(StartUpEnvironment& env, std::unique_ptr<TMainForm>& form,
             std::initializer_list<const char*> passwords = {})
{
    // The form is closed before it is destroyed so that its shut-down writes the settings the next
    // run reads.
    form->close();
    form.reset();
    env.NextRun();
    for (const char* password : passwords)
        env.Ui().AnswerPassword(std::string(password));
    form = StartProgram();
}

// Runs the preferences action with `act` working the dialog while it is up. A
// dialog that `act` leaves open is closed without saving, so a failed check
// cannot hang the suite; answers whether `act` closed it.
bool InPreferences(const std::function<void(TPreferencesForm*)>& act)
{
    bool closedByAct = false;
    WhenModal<TPreferencesForm>([&](TPreferencesForm* dialog) {
        act(dialog);
        // This is read inside the hook, while the dialog still exists; once ShowPreferencesDialog
        // returns, the dialog is gone.
        closedByAct = !dialog->isVisible();
        if (!closedByAct)
            dialog->QDialog::done(QDialog::Rejected);
    });
    // The hook is registered before the dialog is shown and runs once the modal dialog is up.
    ShowPreferencesDialog();
    return closedByAct;
}

void Type(QLineEdit* box, const QString& text)
{
    // The box is cleared first so the key clicks replace its text instead of adding to it.
    box->clear();
    QTest::keyClicks(box, text);
}

void SwitchOn(TPreferencesForm* dialog, const QString& first, const QString& second)
{
    // A click toggles the box, so it is clicked only when unchecked; clicking a checked box would
    // switch the password off.
    if (!dialog->cbPassword->isChecked())
        ClickBox(dialog->cbPassword);
    Type(dialog->ePassword1, first);
    Type(dialog->ePassword2, second);
}

std::string StoredPassword(const StartUpEnvironment& env)
{
    // Decrypting this setting gives the stored password form that StartupPasswordMatches and
    // IsHashedStartupPassword check.
    return DecryptString(env.Setting("Preferences", "TimerHash").value_or(""));
}

std::string PasswordSwitch(const StartUpEnvironment& env)
{
    return DecryptString(env.Setting("Preferences", "TimerDelay").value_or(""));
}

// The settings file must never hold the password, neither plain nor merely enciphered.
bool FileHidesPassword(const StartUpEnvironment& env, const std::string& password)
{
    const std::string file = ReadTextFile(env.ConfigFile());
    // Both the plain text and its enciphered form are searched for, so a password that is only
    // enciphered and not hashed also fails.
    return file.find(password) == std::string::npos && file.find(EncryptString(password)) == std::string::npos;
}

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void LooksAsItShould()
    {
        StartUpEnvironment env;
        env.WriteConfiguredCabinet(env.Dir().Path() + "data/", "Sprokel2695");
        // The form is built here without starting the program, so the shared config file is set by
        // hand first.
        Shared().BorvikConfigFile = std::make_unique<TBorvikConfigFile>("config.ini");
        TPreferencesForm form;
        QCOMPARE(form.windowTitle(), QString("Borvik - Preferences"));
        QCOMPARE(form.size(), QSize(447, 217));
        QCOMPARE(form.PageControl1->count(), 1);
        QCOMPARE(form.PageControl1->tabText(0), QString("Security"));
        QCOMPARE(form.cbPassword->text(), QString("Request password on start up"));
        QCOMPARE(form.gbPassword->title(), QString("Password"));
        QCOMPARE(form.ePassword1Label->text(), QString("Enter Password"));
        QCOMPARE(form.ePassword2Label->text(), QString("Repeat Password"));
        QCOMPARE(form.ePassword1->echoMode(), QLineEdit::Password);
        QCOMPARE(form.ePassword2->echoMode(), QLineEdit::Password);
        // The character that masks the typed password is read from the style hint.
        QCOMPARE(form.ePassword1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.ePassword1),
                 int('*'));
        QVERIFY(!form.cbPassword->isChecked());
        QVERIFY(!form.gbPassword->isEnabled());

        // The box switches the group; the entries keep their text either way.
        ClickBox(form.cbPassword);
        QVERIFY(form.gbPassword->isEnabled());
        form.ePassword1->setText("typed");
        ClickBox(form.cbPassword);
        QVERIFY(!form.gbPassword->isEnabled());
        QCOMPARE(form.ePassword1->text(), QString("typed"));
    }

    void SwitchedOnTheNextStartAsks()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Sprokel2695");
        auto form = StartProgram();
        QVERIFY(CONTINUE);

        bool openedEmpty = false;
        QVERIFY(InPreferences([&](TPreferencesForm* dialog) {
            openedEmpty = !dialog->cbPassword->isChecked() && !dialog->gbPassword->isEnabled() &&
                          dialog->ePassword1->text().isEmpty() && dialog->ePassword2->text().isEmpty();
            // The first entry has blanks around it and the second has none, yet they are accepted
            // as matching. The check below shows the blanks are trimmed before the password is
            // hashed.
            SwitchOn(dialog, " Open Sesame  ", "Open Sesame");
            dialog->close();
        }));
        QVERIFY(openedEmpty);
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kReminder}));
        // This is the value the switch setting holds whenever the tests expect the password to be
        // on.
        QCOMPARE(S(PasswordSwitch(env)), QString("Lumpa5842"));
        QVERIFY(IsHashedStartupPassword(StoredPassword(env)));
        QVERIFY(StartupPasswordMatches("Open Sesame", StoredPassword(env)));
        QVERIFY(FileHidesPassword(env, "Open Sesame"));
        QVERIFY(!USEPWD);  // the running program does not ask
        // The next start asks: a miss, then the password as set, without the blanks.
        Restart(env, form, {" Open Sesame  ", "Open Sesame"});
        QVERIFY(CONTINUE);
        QVERIFY(USEPWD);
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kAskPassword, kInvalidPassword, kAskPassword}));
        // Three misses end the start before the cabinet opens.
        Restart(env, form, {"open sesame", "", "Open"});
        QVERIFY(form->TerminateRequested());
        QVERIFY(!CONTINUE);
        QCOMPARE(env.Ui().Calls("AskPassword").size(), std::size_t(3));
        QCOMPARE(env.Ui().Calls("ShowNotice").size(), std::size_t(3));
    }

    void SwitchedOffKeepsTheHashAndOnAgainReusesIt()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        const std::string hash = HashStartupPassword("Open Sesame");
        // The third argument stores this hash, and the cabinet starts with the switch on, so the
        // queued answer is needed to log in.
        env.WriteConfiguredCabinet(location, "Lumpa5842", hash);
        env.Ui().AnswerPassword(std::string("Open Sesame"));
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        // The log is cleared so the later checks see only the calls made by the dialog.
        env.Ui().ClearLog();

        bool openedOn = false;
        QVERIFY(InPreferences([&](TPreferencesForm* dialog) {
            // The dialog opens switched on, but the stored hash is never shown back in the
            // entries.
            openedOn = dialog->cbPassword->isChecked() && dialog->gbPassword->isEnabled() &&
                       dialog->ePassword1->text().isEmpty();
            ClickBox(dialog->cbPassword);
            dialog->close();
        }));
        QVERIFY(openedOn);
        QVERIFY(env.Ui().Log().empty());  // no reminder with the switch off
        QCOMPARE(S(PasswordSwitch(env)), QString("Sprokel2695"));
        // Switching off changes only the switch value; the hash stays for a later switch-on.
        QCOMPARE(S(StoredPassword(env)), S(hash));
        Restart(env, form);
        QVERIFY(CONTINUE);
        QVERIFY(env.Ui().Log().empty());  // not asked

        // On again with both boxes left empty: the stored password stays.
        QVERIFY(InPreferences([&](TPreferencesForm* dialog) {
            ClickBox(dialog->cbPassword);
            dialog->close();
        }));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kReminder}));
        QCOMPARE(S(PasswordSwitch(env)), QString("Lumpa5842"));
        QCOMPARE(S(StoredPassword(env)), S(hash));

        // Closing again unchanged reminds again and rewrites the same values.
        QVERIFY(InPreferences([&](TPreferencesForm* dialog) { dialog->close(); }));
        // Two notices: the reminder from the switch-on above and the one from this unchanged
        // close.
        QCOMPARE(env.Ui().Calls("ShowNotice").size(), std::size_t(2));
        QCOMPARE(S(StoredPassword(env)), S(hash));
        Restart(env, form, {"Open Sesame"});
        QVERIFY(CONTINUE);
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kAskPassword}));
    }

    void PlainPasswordOfAnOlderVersionIsHashedAtTheNextClose()
    {
        StartUpEnvironment env;
        const std::string location = env.Dir().Path() + "data/";
        env.WriteConfiguredCabinet(location, "Lumpa5842", "Old Secret");
        // This confirms the older file holds the password in the clear before the dialog rewrites
        // it.
        QVERIFY(!FileHidesPassword(env, "Old Secret"));
        env.Ui().AnswerPassword(std::string("Old Secret"));
        auto form = StartProgram();
        QVERIFY(CONTINUE);  // it still logs in
        env.Ui().ClearLog();

        QVERIFY(InPreferences([&](TPreferencesForm* dialog) { dialog->close(); }));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kReminder}));
        QCOMPARE(S(PasswordSwitch(env)), QString("Lumpa5842"));
        QVERIFY(IsHashedStartupPassword(StoredPassword(env)));
        QVERIFY(FileHidesPassword(env, "Old Secret"));
        Restart(env, form, {"Old Secret"});
        QVERIFY(CONTINUE);
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kAskPassword}));
    }

    void EmptyAndMismatchedPasswordsAreRefused()
    {
        StartUpEnvironment env;
        env.WriteConfiguredCabinet(env.Dir().Path() + "data/", "Sprokel2695");
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        // This snapshot lets the test show later that the final switched-off close did write the
        // file.
        const std::string before = ReadTextFile(env.ConfigFile());

        QStringList afterRefusals;
        bool stillOpen = true;
        QVERIFY(InPreferences([&](TPreferencesForm* dialog) {
            // Nothing stored yet: both boxes empty is refused, by the close box and by Escape.
            SwitchOn(dialog, "", "");
            dialog->close();
            // The flag stays true only if the dialog is still visible after every refused close.
            stillOpen = stillOpen && dialog->isVisible();
            // Blanks alone count as empty, since the entries are trimmed; Escape goes through the
            // same refusal as the close box.
            SwitchOn(dialog, "   ", "");
            QTest::keyClick(dialog, Qt::Key_Escape);
            stillOpen = stillOpen && dialog->isVisible();
            // Two different entries; trimmed in the boxes even though refused.
            SwitchOn(dialog, "  abc ", "abC");
            dialog->close();
            stillOpen = stillOpen && dialog->isVisible();
            afterRefusals << dialog->ePassword1->text() << dialog->ePassword2->text();
            // After the refusals the entries hold their trimmed text and the first tab is still
            // current.
            afterRefusals << QString::number(dialog->PageControl1->currentIndex());
            // Switched off, the dialog closes whatever the boxes hold.
            ClickBox(dialog->cbPassword);
            dialog->close();
        }));
        QVERIFY(stillOpen);
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {kNoPasswordSet, kNoPasswordSet, kPasswordsDiffer}));
        QCOMPARE(afterRefusals, (QStringList {"abc", "abC", "0"}));
        // Even switched off, the close saves the settings, including the hash of the first box.
        QVERIFY(S(ReadTextFile(env.ConfigFile())) != S(before));
        QCOMPARE(S(PasswordSwitch(env)), QString("Sprokel2695"));
        // The first box's password is kept for a later switch-on, never in the clear.
        QVERIFY(StartupPasswordMatches("abc", StoredPassword(env)));
        QVERIFY(FileHidesPassword(env, "abc"));
        form->close();
    }

    void NothingIsWrittenWhileRefusedAndAFailedSaveKeepsTheDialog()
    {
        StartUpEnvironment env;
        env.WriteConfiguredCabinet(env.Dir().Path() + "data/", "Sprokel2695");
        auto form = StartProgram();
        QVERIFY(CONTINUE);
        // The main form is closed first so that its shut-down write is finished before the
        // snapshot is taken.
        form->close();
        const std::string before = ReadTextFile(env.ConfigFile());
        env.Ui().ClearLog();

        bool keptOpen = false;
        QString keptEntry;
        QVERIFY(InPreferences([&](TPreferencesForm* dialog) {
            SwitchOn(dialog, "abc", "abd");
            dialog->close();
            // A refused close must leave the settings file byte for byte unchanged.
            QCOMPARE(S(ReadTextFile(env.ConfigFile())), S(before));

            SwitchOn(dialog, "abc", "abc");
            {
                // The limit lasts only for this block, so the save inside it fails and the close
                // after the block succeeds.
                FileSizeLimit fullDisk(before.size());  // the settings cannot grow
                dialog->close();
            }
            // The failed save keeps the dialog open with its entries, so the user can retry.
            keptOpen = dialog->isVisible();
            keptEntry = dialog->ePassword1->text();
            dialog->close();  // room again
        }));
        QVERIFY(keptOpen);
        QCOMPARE(keptEntry, QString("abc"));
        const std::vector<std::string> errors = env.Ui().Calls("ShowError");
        // Two errors: the mismatch and the failed save; only the first one's text is fixed here.
        QCOMPARE(errors.size(), std::size_t(2));
        QCOMPARE(S(errors[0]), QString(kPasswordsDiffer));
        // No reminder for the save that failed; one for the save that worked.
        QCOMPARE(env.Ui().Calls("ShowNotice"), (std::vector<std::string> {kReminder}));
        QCOMPARE(S(PasswordSwitch(env)), QString("Lumpa5842"));
        QVERIFY(StartupPasswordMatches("abc", StoredPassword(env)));
    }
};

// The moc output is included because the Q_OBJECT class is declared in this .cpp file.
BORVIK_FRONTEND_SUITE(PreferencesTest);
#include "PreferencesTest.moc"
