/*
 * Builds the fixed-size about dialog by hand, with no layouts. A scaled product picture sits at
 * the top, centred text labels are placed at absolute coordinates over and below it, and an OK
 * button accepts the dialog. ShowAboutDialog creates the form on the stack and runs it modally, so
 * each widget, parented to the form, goes away with it.
 */
#include "frontend/dialogs/AboutForm.h"

#include "frontend/look/DialogLook.h"
#include "frontend/look/DialogPictures.h"
#include "frontend/operations/HandlerGuard.h"

#include <QLabel>
#include <QPushButton>

namespace borvik {

namespace {

// Every geometry below is absolute against this width and height; for example, the picture's left
// edge is (400 - 380) / 2 = 10.
constexpr int kWidth = 400;
constexpr int kHeight = 508;
constexpr int kPictureWidth = 380;
constexpr int kPictureHeight = 406;
constexpr int kPictureTop = 6;

// A label centred across the whole window at the given height.
QLabel* NewCentredLabel(const char* name, const QString& text, int top, int height, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // The label spans the full window width, so AlignCenter centres the text whatever its length.
    label->setGeometry(0, top, kWidth, height);
    return label;
}

}  // namespace

TAboutForm::TAboutForm()
{
    setObjectName("AboutForm");
    setWindowTitle("About Borvik");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry((kWidth - kPictureWidth) / 2, kPictureTop, kPictureWidth, kPictureHeight);
    Image1->setScaledContents(true);
    // The pixmap is requested at the label's own size, and scaled contents stretch it to the label
    // even if it comes back at another size.
    Image1->setPixmap(ProductPicture(QSize(kPictureWidth, kPictureHeight)));

    // The name over the lower part of the picture, the notices over its lower edge.
    Label1 = NewCentredLabel("Label1", "Borvik", 330, 26, this);
    QFont nameFont = Label1->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(16);
    Label1->setFont(nameFont);
    // A label draws its text in the WindowText role, so changing that role on a copy of its
    // palette colours only this label navy.
    QPalette navy = Label1->palette();
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    Label1->setPalette(navy);
    Label4 = NewCentredLabel("Label4", "Copyright \u00A9 the Borvik developers.", 364, 20, this);
    Label5 = NewCentredLabel("Label5", "Provided as is, without warranty of any kind.", 384, 20, this);

    Label2 = NewCentredLabel("Label2", "Know your stuff and their whereabouts.", 418, 20, this);
    Label3 = NewCentredLabel("Label3", "Borvik is here to help you!", 438, 20, this);

    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    // Centred like the picture, (400 - 90) / 2 = 155; its bottom at 468 + 30 = 498 leaves 10
    // pixels of the 508-pixel height.
    Button1->setGeometry((kWidth - 90) / 2, 468, 90, 30);
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    CentreOnScreen(*this);
}

void TAboutForm::Button1Click()
{
    accept();
}

void ShowAboutDialog()
{
    TAboutForm form;
    // exec blocks until OK accepts the dialog or the window is closed.
    form.exec();
}

}  // namespace borvik
