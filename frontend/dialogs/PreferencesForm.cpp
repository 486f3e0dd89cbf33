/*
 * Builds the preferences dialog around one Security page and ties its closing to a check and a
 * save. The constructor loads the startup-password switch from the settings file through
 * FormCreate. done sends every close through FormCloseQuery, which checks the two password boxes
 * against the stored password only when the switch is on. It then calls FormClose, which writes
 * the settings and shows a reminder. Settings raises a logic_error when the shared settings file
 * is not open, so each of these steps needs that file open.
 */
#include "frontend/dialogs/PreferencesForm.h"

#include "frontend/look/DialogLook.h"
#include "frontend/operations/HandlerGuard.h"
#include "store/Messages.h"
#include "store/PreferencesClose.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace borvik {

namespace {

// Password boxes show "*" for every typed character, whatever the theme's habit.
class AsteriskMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Password echo mode hides the typed text; the mask character itself comes from AsteriskMaskStyle,
// which the constructor sets on both boxes.
QLineEdit* NewPasswordBox(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

// Every read and write of the preferences goes through this, so a settings file that is not open
// raises instead of being dereferenced.
TBorvikConfigFile& Settings()
{
    if (!Shared().BorvikConfigFile)
        throw std::logic_error("The settings file is not open");
    return *Shared().BorvikConfigFile;
}

}  // namespace

TPreferencesForm::TPreferencesForm()
{
    setObjectName("PreferencesForm");
    setWindowTitle("Borvik - Preferences");
    resize(447, 217);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, "Security");

    cbPassword = new QCheckBox("Request password on start up", TabSheet1);
    cbPassword->setObjectName("cbPassword");
    gbPassword = new QGroupBox("Password", TabSheet1);
    gbPassword->setObjectName("gbPassword");
    // Starts disabled; FormCreate and every click on the switch make the group follow cbPassword.
    gbPassword->setEnabled(false);

    ePassword1Label = new QLabel("Enter Password", gbPassword);
    ePassword1 = NewPasswordBox("ePassword1", gbPassword);
    ePassword1Label->setBuddy(ePassword1);
    ePassword2Label = new QLabel("Repeat Password", gbPassword);
    ePassword2 = NewPasswordBox("ePassword2", gbPassword);
    ePassword2Label->setBuddy(ePassword2);
    // Made after the boxes, so that it outlives them when the window goes.
    auto* mask = new AsteriskMaskStyle;
    // Owned by the dialog rather than by the boxes, because setStyle does not take ownership of
    // the style.
    mask->setParent(this);
    ePassword1->setStyle(mask);
    ePassword2->setStyle(mask);

    // Labels in row 0 above their boxes in row 1, with the two pairs side by side.
    auto* boxes = new QGridLayout(gbPassword);
    boxes->addWidget(ePassword1Label, 0, 0);
    boxes->addWidget(ePassword2Label, 0, 1);
    boxes->addWidget(ePassword1, 1, 0);
    boxes->addWidget(ePassword2, 1, 1);

    auto* page = new QVBoxLayout(TabSheet1);
    page->addWidget(cbPassword);
    page->addWidget(gbPassword);
    page->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    // clicked fires only on a user click, not on the setChecked call in FormCreate, so loading the
    // switch does not run the handler.
    connect(cbPassword, &QCheckBox::clicked, this, [this] { Guarded([this] { cbPasswordClick(); }); });
    // Unguarded: settings that cannot be read leave no dialog that would overwrite them.
    FormCreate();
    CentreOnScreen(*this);
}

void TPreferencesForm::FormCreate()
{
    // The dialog always opens on the Security page.
    PageControl1->setCurrentWidget(TabSheet1);
    cbPassword->setChecked(StartupPasswordSwitchedOn(Settings()));
    // setChecked does not emit clicked, so the group is enabled here directly to match the loaded
    // switch.
    gbPassword->setEnabled(cbPassword->isChecked());
    // The stored password is kept only as a hash: the boxes open empty, and left
    // empty they keep it.
    ePassword1->clear();
    ePassword2->clear();
}

void TPreferencesForm::cbPasswordClick()
{
    gbPassword->setEnabled(cbPassword->isChecked());
}

bool TPreferencesForm::FormCloseQuery()
{
    // With the switch off the boxes do not matter, so closing is allowed without checking them.
    if (!cbPassword->isChecked())
        return true;
    // Trimmed inside the boxes first, so this check and the save in FormClose read the same text.
    ePassword1->setText(QString::fromStdString(TrimPassword(ePassword1->text().toStdString())));
    ePassword2->setText(QString::fromStdString(TrimPassword(ePassword2->text().toStdString())));
    const PreferencesEntry entry {true, ePassword1->text().toStdString(), ePassword2->text().toStdString()};
    // An empty answer from PreferencesCloseError means the entry passes when compared with the
    // stored password.
    const std::string error = PreferencesCloseError(entry, StoredStartupPassword(Settings()));
    if (error.empty())
        return true;
    ShowError(kPasswordErrorCaption, error);
    // Brings the Security page forward so the refused boxes are in view.
    PageControl1->setCurrentWidget(TabSheet1);
    return false;
}

void TPreferencesForm::FormClose()
{
    TBorvikConfigFile& settings = Settings();
    // Read from the boxes as FormCloseQuery left them, so they are trimmed whenever the switch is
    // on.
    const PreferencesEntry entry {cbPassword->isChecked(), ePassword1->text().toStdString(),
                                  ePassword2->text().toStdString()};
    // PreferencesToSave works out from the entry and the stored password what SavePreferences
    // writes.
    SavePreferences(settings, PreferencesToSave(entry, StoredStartupPassword(settings)));
    // Only once it is stored: a failed write must not claim a password is set.
    if (entry.RequestPassword)
        UI().ShowNotice(kPasswordReminderNotice);
}

void TPreferencesForm::done(int result)
{
    // Set only after FormClose returns, so a refusal or an exception from either step inside
    // Guarded leaves it false.
    bool mayClose = false;
    Guarded([&] {
        if (FormCloseQuery()) {
            FormClose();
            mayClose = true;
        }
    });
    if (mayClose)
        QDialog::done(result);
}

void ShowPreferencesDialog()
{
    // exec blocks until done lets the dialog close, and the form is destroyed when this function
    // returns.
    TPreferencesForm form;
    form.exec();
}

}  // namespace borvik
