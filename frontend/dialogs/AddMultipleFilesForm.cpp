/*
 * Builds the dialog that lists several files about to be added and takes one set of storage
 * options for all of them. AskAddMultipleFiles fills the list, presets the boxes through
 * SetOptions, runs the dialog modally and returns Options() only when it is accepted. The link box
 * drives the other boxes: whenever it toggles, cbLinkClick passes the current options through
 * WithLinkFiles and StoringOptionsUsable. It then writes the results back into the other four
 * boxes and enables or disables them together. Adding may first ask for confirmation, and a
 * refusal keeps the dialog open.
 */
#include "frontend/dialogs/AddMultipleFilesForm.h"

#include "frontend/look/DialogLook.h"
#include "frontend/look/DialogPictures.h"
#include "frontend/look/RecordFormLook.h"
#include "frontend/operations/HandlerGuard.h"
#include "store/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace borvik {

namespace {

// Tooltip texts; the link and delete hints each serve both the option box and the sign beside it.
const char kCompressHint[] = "Set this otpion if you want the file in the archive\r\nto be stored compressed.";
const char kEncryptHint[] = "Set this otpion if you want the file in the archive\r\nto be stored encrypted.";
const char kHistoryHint[] = "Set this otpion if you want to save each version\r\nof the file when it changes.";
const char kLinkHint[] =
    "Check this option to let Borvik only\r\ntrack external file without copying it \r\nto internal archive. External "
    "files are left\r\nunmodified and will not be compressed,\r\nencrypted or history-tracked.";
const char kDeleteHint[] =
    "Be careful - if you set this option on, \r\noriginal files will be deleted after Borvik adds them to the "
    "archive!";

constexpr int kSignSide = 16;

// The sign is fixed at 16 by 16 so the layout never stretches it, and both pictures passed in are
// made at that side.
QLabel* NewSign(const char* name, const QPixmap& picture, const char* hint, QWidget* parent)
{
    auto* sign = new QLabel(parent);
    sign->setObjectName(name);
    sign->setPixmap(picture);
    sign->setToolTip(hint);
    sign->setFixedSize(kSignSide, kSignSide);
    return sign;
}

// A sign and its check box side by side in one grid cell.
QHBoxLayout* SignedOption(QLabel* sign, QCheckBox* box)
{
    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    pair->addWidget(sign);
    pair->addWidget(box);
    // The trailing stretch keeps the sign and its box together at the left of their cell.
    pair->addStretch();
    return pair;
}

}  // namespace

TAddMultipleFilesForm::TAddMultipleFilesForm()
{
    setObjectName("AddMultipleFilesForm");
    setWindowTitle("Add Multiple Files");
    resize(537, 427);
    PaintRecordFormBackground(*this);

    Label1 = new QLabel("You have selected following files to be added to the archive:", this);
    Label1->setObjectName("Label1");
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName("lbFiles");

    GroupBox1 = new QGroupBox("Options which will be applied to all selected files", this);
    GroupBox1->setObjectName("GroupBox1");
    cbCompress = NewNavyOption("cbCompress", "Compress", kCompressHint, GroupBox1);
    cbEncrypt = NewNavyOption("cbEncrypt", "Encrypt", kEncryptHint, GroupBox1);
    cbHistory = NewNavyOption("cbHistory", "Keep File History", kHistoryHint, GroupBox1);
    cbLink = NewNavyOption("cbLink", "Link Files", kLinkHint, GroupBox1);
    // Despite its name, this sign shows the link picture and hint, and it sits beside cbLink.
    imgDeleteOriginal1 = NewSign("imgDeleteOriginal1", LinkSign(kSignSide), kLinkHint, GroupBox1);
    cbDeleteOriginal = NewNavyOption("cbDeleteOriginal", "Delete Source Files", kDeleteHint, GroupBox1);
    imgDeleteOriginal = NewSign("imgDeleteOriginal",
                                style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kSignSide, kSignSide),
                                kDeleteHint, GroupBox1);

    // Row 0 holds compress, encrypt and history; row 1 holds delete at the left and link at the
    // right, with the middle cell empty.
    auto* options = new QGridLayout(GroupBox1);
    options->addWidget(cbCompress, 0, 0);
    options->addWidget(cbEncrypt, 0, 1);
    options->addWidget(cbHistory, 0, 2);
    options->addLayout(SignedOption(imgDeleteOriginal, cbDeleteOriginal), 1, 0);
    options->addLayout(SignedOption(imgDeleteOriginal1, cbLink), 1, 2);
    // Left, middle and right: three columns of one width, however long each caption.
    for (int column = 0; column < 3; ++column)
        options->setColumnStretch(column, 1);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "Add File(s)", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    // Stretch 1 gives any extra height to the file list rather than to the options or buttons.
    layout->addWidget(lbFiles, 1);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    // Toggled rather than clicked: the link rule holds however the box gets set.
    connect(cbLink, &QCheckBox::toggled, this, [this] { Guarded([this] { cbLinkClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn2Click(); }); });
    CentreOnScreen(*this);
}

// Reads the boxes exactly as they stand, with no rule applied; disabled boxes are read too.
AddMultipleOptions TAddMultipleFilesForm::Options() const
{
    AddMultipleOptions options;
    options.Compress = cbCompress->isChecked();
    options.Encrypt = cbEncrypt->isChecked();
    options.History = cbHistory->isChecked();
    options.Link = cbLink->isChecked();
    options.DeleteOriginal = cbDeleteOriginal->isChecked();
    return options;
}

// The link box is set first, which fires toggled only if its state changes, and at that moment the
// other boxes still hold their old values. The explicit cbLinkClick at the end reapplies the rule
// to the final values. For example, with Link false and the box already unticked, no signal fires,
// so this last call is the only thing that applies the rule.
void TAddMultipleFilesForm::SetOptions(const AddMultipleOptions& options)
{
    cbLink->setChecked(options.Link);
    cbCompress->setChecked(options.Compress);
    cbEncrypt->setChecked(options.Encrypt);
    cbHistory->setChecked(options.History);
    cbDeleteOriginal->setChecked(options.DeleteOriginal);
    cbLinkClick();
}

void TAddMultipleFilesForm::cbLinkClick()
{
    // The adjusted values from WithLinkFiles are written back into the boxes, so anything it
    // clears shows unticked. All four boxes share the one enabled state from StoringOptionsUsable.
    const AddMultipleOptions options = WithLinkFiles(Options(), cbLink->isChecked());
    const bool usable = StoringOptionsUsable(options);
    // cbLink itself is left out, so it stays enabled and is never set from inside its own toggled
    // handler.
    for (auto [box, checked] : {std::pair {cbHistory, options.History}, std::pair {cbCompress, options.Compress},
                                std::pair {cbEncrypt, options.Encrypt},
                                std::pair {cbDeleteOriginal, options.DeleteOriginal}}) {
        box->setChecked(checked);
        box->setEnabled(usable);
    }
}

void TAddMultipleFilesForm::BitBtn1Click()
{
    // When AsksBeforeAdding holds and the user declines, the dialog stays open so the options can
    // be changed.
    if (AsksBeforeAdding(Options()) && !Confirm(kDeleteOriginalsCaption, kDeleteOriginalsQuestion))
        return;
    accept();
}

void TAddMultipleFilesForm::BitBtn2Click()
{
    reject();
}

std::optional<AddMultipleOptions> AskAddMultipleFiles(const std::vector<std::string>& paths, bool compress,
                                                      bool encrypt, bool history)
{
    TAddMultipleFilesForm form;
    // Paths are listed in the given order; an empty vector gives an empty list, and the dialog
    // still runs.
    for (const std::string& path : paths)
        form.lbFiles->addItem(QString::fromStdString(path));
    // Only the three given options are preset; Link and DeleteOriginal keep their values from a
    // default-constructed AddMultipleOptions.
    AddMultipleOptions preset;
    preset.Compress = compress;
    preset.Encrypt = encrypt;
    preset.History = history;
    form.SetOptions(preset);
    // Cancel, Escape and closing the window all reject, and every one of them yields nullopt.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    // The boxes are read after exec returns, while the stack-held form still exists.
    return form.Options();
}

}  // namespace borvik
