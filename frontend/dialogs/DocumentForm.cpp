/*
 * Builds the dialog that adds a new document to a folder or edits an existing one's properties,
 * and then saves it. It reads New, ID, FOLDER_ID and DBConn, and Save throws if DBConn is missing.
 * Each showing runs FormActivate, which settles which storage options may change; ticking Link
 * clears and locks them. Browse fills the path and derives the name and type through
 * FileDataFromPath. Save trims and checks the entries, then either updates the row or, for a new
 * document, confirms deleting the source and leaves storing and inserting to AddDocumentWithRow,
 * closing only on success.
 */
#include "frontend/dialogs/DocumentForm.h"

#include "frontend/look/FileDialogPlaces.h"
#include "frontend/look/RecordFormLook.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/operations/OperationFence.h"
#include "platform/LocalTime.h"
#include "store/Database.h"
#include "store/DialogEntries.h"
#include "store/DialogStatements.h"
#include "store/DocumentOperations.h"
#include "store/Messages.h"
#include "store/NewIds.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

namespace borvik {

namespace {

// Tooltip texts; the delete hint serves both the warning sign and the delete box.
const char kLinkHint[] =
    "Check this option to let Borvik only\r\ntrack external file without copying it \r\nto internal archive. External "
    "files are left\r\nunmodified and will not be compressed,\r\nencrypted or history-tracked.";
const char kCompressHint[] = "Set this otpion if you want the file in the archive\r\nto be stored compressed.";
const char kEncryptHint[] = "Set this otpion if you want the file in the archive\r\nto be stored encrypted.";
const char kHistoryHint[] = "Set this otpion if you want to save each version\r\nof the file when it changes.";
const char kDeleteHint[] =
    "Be careful - if you set this option on, \r\noriginal file will be deleted after Borvik adds \r\nit to the archive!";
const char kDeleteCaption[] = "Delete original file?";
const char kDeleteQuestion[] =
    "You have decided to delete the original file. If you do so, the only copy will be stored within and accessible "
    "only by Borvik.\r\n\r\nAre you SURE you want to remove source file?";

const QSize kClientSize(505, 318);
constexpr int kSignSide = 16;

// Converters between Qt strings and the std::string used by the store functions.
std::string Text(const QLineEdit& box)
{
    return box.text().toStdString();
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

TDocumentForm::TDocumentForm()
{
    setObjectName("DocumentForm");
    setWindowTitle("DocumentForm");
    PaintRecordFormBackground(*this);

    Label1 = NewNavyLabel("Label1", "Document Name", this);
    eDocumentName = new QLineEdit(this);
    eDocumentName->setObjectName("eDocumentName");
    Label1->setBuddy(eDocumentName);

    Label3 = NewNavyLabel("Label3", "Original Name", this);
    eOriginalFile = NewReadOnlyBox("eOriginalFile", this);
    btnSelectFile = NewPictureButton("btnSelectFile", "", style()->standardIcon(QStyle::SP_DirOpenIcon), this);
    btnSelectFile->setToolTip("Browse...");
    btnSelectFile->setAccessibleName("Browse...");
    cbLink = NewNavyOption("cbLink", "Link", kLinkHint, this);

    Label4 = NewNavyLabel("Label4", "Document Type", this);
    eDocumentType = NewReadOnlyBox("eDocumentType", this);
    Label5 = NewNavyLabel("Label5", "Category", this);
    eCategory = new QLineEdit(this);
    eCategory->setObjectName("eCategory");
    // Category is hidden yet still read on save, so an edited document keeps whatever text the box
    // holds; hidden widgets also take no tab focus.
    Label5->hide();
    eCategory->hide();

    Label2 = NewNavyLabel("Label2", "Description", this);
    mFolderDescription = NewDescriptionBox(Label2, this);

    cbCompress = NewNavyOption("cbCompress", "Compress", kCompressHint, this);
    cbEncrypt = NewNavyOption("cbEncrypt", "Encrypt", kEncryptHint, this);
    cbHistory = NewNavyOption("cbHistory", "Keep File History", kHistoryHint, this);
    QHBoxLayout* bottom = NewSaveCancelRow(*this, BitBtn1, BitBtn2);
    imgDeleteOriginal = new QLabel(this);
    imgDeleteOriginal->setObjectName("imgDeleteOriginal");
    imgDeleteOriginal->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kSignSide, kSignSide));
    imgDeleteOriginal->setFixedSize(kSignSide, kSignSide);
    imgDeleteOriginal->setToolTip(kDeleteHint);
    cbDeleteOriginal = NewNavyOption("cbDeleteOriginal", "Delete Source File", kDeleteHint, this);

    // Name, path with its Browse button, Link; type beside the hidden category.
    auto* source = new QHBoxLayout;
    source->setSpacing(4);
    source->addWidget(eOriginalFile, 1);
    source->addWidget(btnSelectFile);
    auto* kind = new QGridLayout;
    kind->addWidget(Label4, 0, 0);
    kind->addWidget(eDocumentType, 1, 0);
    kind->addWidget(Label5, 0, 1);
    kind->addWidget(eCategory, 1, 1);
    // The stretch in column 2 keeps the fixed-width type box and the category at the left.
    kind->setColumnStretch(2, 1);
    eDocumentType->setFixedWidth(120);

    QHBoxLayout* options = NewOptionsRow(cbCompress, cbEncrypt, cbHistory);
    // The warning sign and the delete box are appended to the Save and Cancel row, after its
    // buttons.
    bottom->addWidget(imgDeleteOriginal);
    bottom->addSpacing(4);
    bottom->addWidget(cbDeleteOriginal);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addWidget(Label1);
    layout->addWidget(eDocumentName);
    layout->addWidget(Label3);
    layout->addLayout(source);
    layout->addWidget(cbLink);
    layout->addLayout(kind);
    layout->addWidget(Label2);
    layout->addWidget(mFolderDescription, 1);
    layout->addLayout(options);
    layout->addSpacing(4);
    layout->addLayout(bottom);

    // Each setTabOrder(a, b) puts b straight after a, so chaining the consecutive pairs gives the
    // whole sequence, ending with the delete box after the buttons.
    QWidget* order[] = {eDocumentName, eOriginalFile, btnSelectFile, cbLink,   eDocumentType, eCategory,
                        mFolderDescription, cbCompress, cbEncrypt, cbHistory, BitBtn1,     BitBtn2,
                        cbDeleteOriginal};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSelectFile, &QPushButton::clicked, this, [this] { Guarded([this] { btnSelectFileClick(); }); });
    // Toggled: the rule holds however the box changes, by the user or by the driver.
    connect(cbLink, &QCheckBox::toggled, this, [this] { Guarded([this] { cbLinkChange(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    FixSizeAndCentre(kClientSize);
}

void TDocumentForm::showEvent(QShowEvent* event)
{
    // The base class runs first, and FormActivate then runs on every showing, not only the first.
    RecordDialog::showEvent(event);
    // Which boxes may change is settled before the user can reach one, even
    // where the window system is slow to make the window active.
    Guarded([this] { FormActivate(); });
}

void TDocumentForm::FormActivate()
{
    // The name is selected when the box takes the focus, as tabbing into it would.
    eDocumentName->setFocus(Qt::TabFocusReason);
    // The link state is read as set before showing, because the rules below depend on it.
    const bool linked = cbLink->isChecked();
    // Only a new document may switch between linked and stored.
    cbLink->setEnabled(New);
    // An edited document keeps how its body is stored; a link stores nothing at all.
    cbEncrypt->setEnabled(New && !linked);
    cbCompress->setEnabled(New && !linked);
    // History is the one storage option that an edited, unlinked document may still change.
    cbHistory->setEnabled(!linked);
}

void TDocumentForm::cbLinkChange()
{
    // Linking unticks all four boxes and locks delete; unlinking unlocks delete and the three
    // options but leaves them unticked.
    const bool linked = cbLink->isChecked();
    if (linked) {
        for (QCheckBox* box : {cbCompress, cbEncrypt, cbHistory, cbDeleteOriginal})
            box->setChecked(false);
        cbDeleteOriginal->setEnabled(false);
    } else {
        cbDeleteOriginal->setEnabled(true);
    }
    for (QCheckBox* box : {cbCompress, cbEncrypt, cbHistory})
        box->setEnabled(!linked);
}

void TDocumentForm::btnSelectFileClick()
{
    // The current path is split so the chooser reopens in its directory with its file preselected.
    const auto [directory, file] = SplitSourcePath(Text(*eOriginalFile));
    QFileDialog OpenDialog1(this);
    OpenDialog1.setObjectName("OpenDialog1");
    // ExistingFile allows exactly one file that already exists.
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenDialog1.setDirectory(FileDialogStart(directory));
    OpenDialog1.selectFile(Q(file));
    if (OpenDialog1.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = OpenDialog1.selectedFiles();
    if (chosen.isEmpty())
        return;
    eOriginalFile->setText(chosen.first());
    // Every new pick rewrites both the name and the type from the path.
    ParseFileData();
}

void TDocumentForm::ParseFileData()
{
    // The current name goes in alongside the path, and whatever Name and Type come back replace
    // both boxes.
    const DocumentFileData parsed = FileDataFromPath(Text(*eOriginalFile), Text(*eDocumentName));
    eDocumentName->setText(Q(parsed.Name));
    eDocumentType->setText(Q(parsed.Type));
}

void TDocumentForm::BitBtn1Click()
{
    // Closed only once the operation is over: until then its window stays up,
    // whatever the window manager asks.
    if (SaveDocument())
        accept();
}

bool TDocumentForm::SaveDocument()
{
    // A missing connection is a programming error, so it is raised as an exception rather than
    // shown to the user.
    if (!DBConn)
        throw std::logic_error("The document dialog has no database connection");
    // From the new id to the stored body no second Save (nor anything else) may run.
    OperationFence operation;
    // A blank path is refused before anything else, so with both the path and the name empty the
    // user sees only this message.
    if (TrimEntry(Text(*eOriginalFile)).empty()) {
        ShowError("Oooops!", "You should choose a document to add...");
        return false;
    }
    // The entries are trimmed in their boxes too, so that a refused save shows what would be stored.
    eDocumentName->setText(Q(TrimEntry(Text(*eDocumentName))));
    mFolderDescription->setPlainText(Q(TrimEntry(mFolderDescription->toPlainText().toStdString())));
    // Nothing is reserved: every press asks again.
    if (New)
        ID = NextDocumentId(*DBConn);
    if (Text(*eDocumentName).empty()) {
        ShowError("Please Enter Document Name", "Document name must not be empty!");
        return false;
    }

    // The values are taken after trimming, so what is stored matches what the boxes show.
    DocumentDialogValues values;
    values.ID = ID;
    values.FOLDER_ID = FOLDER_ID;
    values.Name = Text(*eDocumentName);
    values.OriginalName = Text(*eOriginalFile);
    values.Description = mFolderDescription->toPlainText().toStdString();
    values.Type = Text(*eDocumentType);
    values.Category = Text(*eCategory);
    values.Encrypted = cbEncrypt->isChecked();
    values.Compressed = cbCompress->isChecked();
    values.History = cbHistory->isChecked();
    values.Link = cbLink->isChecked();

    // Editing only updates the row; the delete box and the source file are not used. An empty
    // string from DoSQL counts as success.
    if (!New) {
        const std::string error = DoSQL(*DBConn, UpdateDocumentSQL(values));
        if (!error.empty()) {
            ShowError("Error Updating Document Properties", error);
            return false;
        }
        return true;
    }

    const bool deleteSource = cbDeleteOriginal->isChecked();
    // Declining the confirmation returns false, and the dialog stays open with nothing stored.
    if (deleteSource && !Confirm(kDeleteCaption, kDeleteQuestion))
        return false;
    // The body is stored first and the row inserted after it; the source goes
    // only once both are safe. On any failure nothing of the document remains.
    const NewDocumentOutcome outcome =
        AddDocumentWithRow(FOLDER_ID, ID, values.OriginalName, values.Encrypted, values.Compressed, values.Link,
                           deleteSource, InsertDocumentSQL(values, Now14()));
    // Both failures show the outcome's text and keep the dialog open; the next press fetches a
    // fresh id.
    switch (outcome.Step) {
    case NewDocumentStep::Done:
        return true;
    case NewDocumentStep::InsertFailed:
    case NewDocumentStep::StoringFailed:
        ShowError("Error Adding Document", outcome.Error);
        return false;
    }
    // Reached only for a Step value that none of the cases lists, and it counts as not saved.
    return false;
}

}  // namespace borvik
