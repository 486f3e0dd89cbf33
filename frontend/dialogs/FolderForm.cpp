/*
 * Builds the folder dialog's controls and runs its Save. BitBtn1Click trims the name and
 * description in their boxes and takes a fresh id for a new folder. It then reads everything back
 * through Values, refuses an empty name or one already used under ParentID, and inserts or updates
 * the row on DBConn. The dialog is accepted only after the write reports no error; every refusal
 * returns with the dialog open and the entries kept. DBConn, New, ID and ParentID must be set
 * before Save is pressed, and Save raises when DBConn is missing.
 */
#include "frontend/dialogs/FolderForm.h"

#include "frontend/look/RecordFormLook.h"
#include "frontend/operations/HandlerGuard.h"
#include "store/Database.h"
#include "store/DialogEntries.h"
#include "store/DialogStatements.h"
#include "store/Messages.h"
#include "store/NewIds.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace borvik {

namespace {

const char kCompressHint[] =
    "When this option is checked, all files added\r\nto the folder will be compressed unless \r\notherwise specified.";
const char kEncryptHint[] =
    "When this option is checked, all files added\r\nto the folder will be encrypted unless \r\notherwise specified.";
const char kHistoryHint[] =
    "When this option is checked, last version\r\nof each file added to the folder will be\r\nremembered after change.";

// The client area in pixels; FixSizeAndCentre enlarges it only where the laid-out controls'
// minimum size needs more room.
const QSize kClientSize(504, 271);

}  // namespace

TFolderForm::TFolderForm()
{
    setObjectName("FolderForm");
    setWindowTitle("Folder Properties");
    PaintRecordFormBackground(*this);

    Label1 = NewNavyLabel("Label1", "Folder Name", this);
    eFolderName = new QLineEdit(this);
    eFolderName->setObjectName("eFolderName");
    Label1->setBuddy(eFolderName);
    Label2 = NewNavyLabel("Label2", "Description", this);
    mFolderDescription = NewDescriptionBox(Label2, this);

    cbCompress = NewNavyOption("cbCompress", "Compress Files", kCompressHint, this);
    cbEncrypt = NewNavyOption("cbEncrypt", "Encrypt Files", kEncryptHint, this);
    cbHistory = NewNavyOption("cbHistory", "Keep File History", kHistoryHint, this);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    QHBoxLayout* options = NewOptionsRow(cbCompress, cbEncrypt, cbHistory);
    QHBoxLayout* buttons = NewSaveCancelRow(*this, BitBtn1, BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(eFolderName);
    layout->addSpacing(4);
    layout->addWidget(Label2);
    layout->addWidget(mFolderDescription, 1);
    layout->addLayout(options);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);

    // The order of the controls as the user tabs through them.
    setTabOrder(eFolderName, mFolderDescription);
    setTabOrder(mFolderDescription, cbCompress);
    setTabOrder(cbCompress, cbEncrypt);
    setTabOrder(cbEncrypt, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, cbHistory);

    // Save runs inside Guarded, so the logic_error that BitBtn1Click raises without a connection
    // goes there instead of escaping the signal.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    // Called last, once every control is in the layout, so that minimumSizeHint accounts for all
    // of them.
    FixSizeAndCentre(kClientSize);
}

FolderRecord TFolderForm::Values() const
{
    FolderRecord values;
    // For a new folder this is the id BitBtn1Click has just taken, so the record that is inserted
    // carries it.
    values.FID = ID;
    values.FName = eFolderName->text().toStdString();
    values.FParent_ID = ParentID;
    values.FDescription = mFolderDescription->toPlainText().toStdString();
    values.FEncrypt = cbEncrypt->isChecked();
    values.FCompress = cbCompress->isChecked();
    values.FHistory = cbHistory->isChecked();
    return values;
}

void TFolderForm::FormActivate()
{
    // As tabbing into it would: the name is selected when the box takes the
    // focus, so typing replaces the suggested name instead of adding to it.
    eFolderName->setFocus(Qt::TabFocusReason);
}

void TFolderForm::BitBtn1Click()
{
    // Checked before anything is touched, so a dialog without a connection changes neither its
    // boxes nor the database.
    if (!DBConn)
        throw std::logic_error("The folder dialog has no database connection");
    // The entries are trimmed in their boxes too, so that a refused save shows what would be stored.
    eFolderName->setText(QString::fromStdString(TrimEntry(eFolderName->text().toStdString())));
    mFolderDescription->setPlainText(
        QString::fromStdString(TrimEntry(mFolderDescription->toPlainText().toStdString())));

    // Nothing is reserved: every press asks again.
    if (New)
        ID = NextFolderId(*DBConn);
    // Read only after the id is taken and the boxes are trimmed, so the empty check, the duplicate
    // check and the write all see the same values.
    const FolderRecord values = Values();
    if (values.FName.empty()) {
        ShowError("Please Enter Folder Name", "Folder name must not be empty!");
        return;
    }
    // A count above zero of folders with this name under ParentID refuses the save, and the focus
    // goes back to the name so it can be changed.
    if (GetIntegerField(*DBConn, SameFolderNameCountSQL(ParentID, values.FName, ID)) > 0) {
        UI().ShowNotice("You can not use the same folder name twice under same parent folder!");
        eFolderName->setFocus();
        return;
    }

    // New chooses the insert; otherwise the row for ID is updated. A non-empty string from DoSQL
    // is the error text: it is shown and the dialog stays open.
    if (New) {
        const std::string error = DoSQL(*DBConn, InsertFolderSQL(values));
        if (!error.empty()) {
            ShowError("Error Creating Folder", error);
            return;
        }
    } else {
        const std::string error = DoSQL(*DBConn, UpdateFolderSQL(values));
        if (!error.empty()) {
            ShowError("Error Updating Folder Properties", error);
            return;
        }
    }
    // Reached only when every check passed and the write returned no error.
    accept();
}

}  // namespace borvik
