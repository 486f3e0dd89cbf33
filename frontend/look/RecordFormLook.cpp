/*
 * Builds the widgets and layouts the record dialogs share and sets their object names, fonts and
 * palettes. Each New* widget is created with `parent`, which owns it. The row builders return
 * unparented layouts that the caller must add to its own. Dialogs look their widgets up by these
 * object names.
 */
#include "frontend/look/RecordFormLook.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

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
    // Without this, the widget does not paint its palette's Window colour behind its children.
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
    // Setting both the Active and Inactive groups keeps the navy when the dialog loses focus. The
    // Disabled group is set separately below.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        navy.setColor(group, QPalette::WindowText, kRecordFormNavy);
        navy.setColor(group, QPalette::ButtonText, kRecordFormNavy);
    }
    navy.setColor(QPalette::Disabled, QPalette::WindowText, kGreyedText);
    navy.setColor(QPalette::Disabled, QPalette::ButtonText, kGreyedText);
    box->setPalette(navy);
    return box;
}

QPushButton* NewPictureButton(const char* name, const QString& caption, const QIcon& picture, QWidget* parent)
{
    auto* button = new QPushButton(picture, caption, parent);
    button->setObjectName(name);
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
    // Base is the colour behind the typed text, so only the field turns grey.
    grey.setColor(QPalette::Base, kReadOnlyGrey);
    box->setPalette(grey);
    return box;
}

QPlainTextEdit* NewDescriptionBox(QLabel* label, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName("mFolderDescription");
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    // The label must not be null. If its caption has a shortcut key, that key moves the focus to
    // this box.
    label->setBuddy(box);
    return box;
}

QHBoxLayout* NewOptionsRow(QCheckBox* compress, QCheckBox* encrypt, QCheckBox* history)
{
    auto* row = new QHBoxLayout;
    row->addWidget(compress);
    row->addSpacing(12);
    row->addWidget(encrypt);
    row->addSpacing(12);
    row->addWidget(history);
    row->addStretch();
    return row;
}

QHBoxLayout* NewSaveCancelRow(QDialog& form, QPushButton*& save, QPushButton*& cancel)
{
    save = NewPictureButton("BitBtn1", "Save", form.style()->standardIcon(QStyle::SP_DialogSaveButton), &form);
    cancel = NewPictureButton("BitBtn2", "Cancel", form.style()->standardIcon(QStyle::SP_DialogCancelButton), &form);
    // Only Cancel is connected here; what Save does is left to the caller. Rejecting makes exec()
    // return QDialog::Rejected.
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(save);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

}  // namespace borvik
