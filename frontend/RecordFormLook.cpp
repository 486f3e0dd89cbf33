/*
 * Builds the record dialogs' controls with one shared look: a filled background, bold navy labels,
 * navy options, picture buttons and grey italic read-only boxes. Each New function creates its
 * control as a child of the given parent, which owns it, gives it its object name and returns it.
 * Each palette is copied from the control, changed and set back, so only the roles named change.
 */
#include "frontend/RecordFormLook.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace borvik {

namespace {

// The theme's greyed text is too faint on the dialogs' background.
const QColor kGreyedText(0x4E, 0x68, 0x6E);
const QColor kReadOnlyGrey(0xE4, 0xE4, 0xE4);

}  // namespace

void PaintRecordFormBackground(QDialog& form)
{
    QPalette colours = form.palette();
    colours.setColor(QPalette::Window, kRecordFormBackground);
    form.setPalette(colours);
    form.setAutoFillBackground(true);
}

QLabel* NewNavyLabel(const char* name, const char* caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette navy = label->palette();
    navy.setColor(QPalette::WindowText, kRecordFormNavy);
    label->setPalette(navy);
    return label;
}

QCheckBox* NewNavyOption(const char* name, const char* caption, const char* hint, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    QPalette navy = box->palette();
    // Active and Inactive both get navy, so the text keeps its colour when the dialog loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        navy.setColor(group, QPalette::WindowText, kRecordFormNavy);
        navy.setColor(group, QPalette::ButtonText, kRecordFormNavy);
    }
    // A disabled option gets the darker grey, which stays readable on the background.
    navy.setColor(QPalette::Disabled, QPalette::WindowText, kGreyedText);
    navy.setColor(QPalette::Disabled, QPalette::ButtonText, kGreyedText);
    box->setPalette(navy);
    return box;
}

QPushButton* NewPictureButton(const char* name, const QString& caption, const QIcon& picture, QWidget* parent)
{
    auto* button = new QPushButton(picture, caption, parent);
    button->setObjectName(name);
    // Neither auto-default nor default, so Enter in the dialog never presses a picture button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLineEdit* NewReadOnlyBox(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    QFont italic = box->font();
    italic.setItalic(true);
    box->setFont(italic);
    QPalette grey = box->palette();
    // Base is the box's fill colour; together with the italic font it marks the box as not
    // editable.
    grey.setColor(QPalette::Base, kReadOnlyGrey);
    box->setPalette(grey);
    return box;
}

}  // namespace borvik
