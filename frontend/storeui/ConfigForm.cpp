/*
 * Builds the first-start dialog: read-only welcome text, a location field with a folder picker,
 * and a Continue/Quit row. Continue trims the location, makes it absolute and creates its folders.
 * It accepts only when creating them succeeds; otherwise it shows an error and the dialog stays
 * open. Quit asks for confirmation before rejecting. Every button handler runs inside Guarded.
 */
#include "frontend/storeui/ConfigForm.h"

#include "frontend/look/DialogLook.h"
#include "frontend/look/FileDialogPlaces.h"
#include "frontend/operations/HandlerGuard.h"
#include "platform/FileUtils.h"
#include "store/Messages.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <stdexcept>

namespace borvik {

const char* const kWelcomeText =
    "Welcome to Borvik!\n"
    "\n"
    "Borvik is a simple personal documentation organiser and archiver.\n"
    "Please select a folder for data storage. You must have the rights to create, "
    "delete and modify files and folders in it.\n"
    "\n"
    "If you are not sure, just keep the suggested location.";

TConfigForm::TConfigForm()
{
    setObjectName("ConfigForm");
    setWindowTitle("Borvik - Initial Configuration");
    resize(528, 258);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    QPalette memoColours = Memo1->palette();
    // The memo's background takes the window colour, so the welcome text reads as part of the
    // dialog rather than as an edit box.
    memoColours.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(memoColours);
    Memo1->setPlainText(kWelcomeText);

    Label1 = new QLabel("Data Location:", this);
    Label1->setObjectName("Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette navy = Label1->palette();
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    Label1->setPalette(navy);

    eLocation = new QLineEdit(this);
    eLocation->setObjectName("eLocation");
    eLocation->setFixedWidth(390);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

    // BitBtn2 and BitBtn1 are filled in by this call, and the setDefault call and the connects
    // below rely on that.
    QHBoxLayout* buttons = MakeGoOnGiveUpRow(*this, "Continue", "Quit", BitBtn2, BitBtn1);
    BitBtn2->setDefault(true);  // Enter in the location box continues

    auto* location = new QHBoxLayout;
    location->addWidget(eLocation);
    location->addWidget(SpeedButton1);
    location->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Label1);
    layout->addLayout(location);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn2Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    // The dialog is centred only after its layout is built, so the centring uses the final layout.
    CentreOnScreen(*this);
}

void TConfigForm::BitBtn1Click()
{
    // Only Yes rejects; No leaves the dialog open for another try.
    if (Confirm("Quit Borvik?",
                "If you do not finish setup Borvik will not be able to continue. Do you really want to quit now?"))
        reject();
}

namespace {

// The cabinet must not depend on the folder the program happens to start in:
// "~" means the home directory, and any other relative location is taken from
// where it is created now.
std::string AnchoredLocation(const std::string& location)
{
    const char* home = std::getenv("HOME");
    // For example, with HOME set to /home/u, "~/docs" becomes "/home/u/docs" and "~" becomes
    // "/home/u". "~user" does not match and goes to AbsolutePath like any relative text. An unset
    // or empty HOME skips the expansion.
    if (home && *home && (location == "~" || location.rfind("~/", 0) == 0))
        return home + location.substr(1);
    return AbsolutePath(location);
}

}  // namespace

void TConfigForm::BitBtn2Click()
{
    std::string location = eLocation->text().trimmed().toStdString();
    // The trimmed text is written back before the empty check, so the field shows exactly what was
    // checked.
    eLocation->setText(QString::fromStdString(location));
    if (location.empty())
        throw std::runtime_error("Cannot create empty directory");
    location = AnchoredLocation(location);
    // The anchored path is written back too, so the error message and the value read from
    // eLocation after acceptance are both the absolute path.
    eLocation->setText(QString::fromStdString(location));
    // On failure the dialog stays open with the anchored path in the field, ready to be edited.
    if (!ForceDirectories(location)) {
        ShowError("Ooops!", "Borvik cannot use location \"" + location +
                                "\" as its base folder. Please select another folder!");
        return;
    }
    // "Ready for use" is said by the start-up once the settings are written.
    accept();
}

void TConfigForm::SpeedButton1Click()
{
    QFileDialog picker(this);
    picker.setObjectName("SelectDirectoryDialog1");
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly, true);
    // A location not made yet is named relative to home rather than to wherever the program was started.
    picker.setDirectory(FileDialogStart(eLocation->text().toStdString()));
    // The current text is preselected in the picker.
    picker.selectFile(eLocation->text());
    // A cancelled picker or an empty selection leaves the field unchanged.
    if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
        eLocation->setText(picker.selectedFiles().first());
}

}  // namespace borvik
