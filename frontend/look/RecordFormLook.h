#pragma once

#include <QColor>
#include <QIcon>

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The look the folder, document and add-multiple dialogs share: the pale teal
// background, bold navy labels, navy option boxes and picture buttons that no
// key presses.

namespace borvik {

// 0xD0C58C as blue-green-red.
inline const QColor kRecordFormBackground {0x8C, 0xC5, 0xD0};
inline const QColor kRecordFormNavy {0x00, 0x00, 0x80};

void PaintRecordFormBackground(QDialog& form);
QLabel* NewNavyLabel(const char* name, const char* caption, QWidget* parent);
// Navy while usable, a greyed text that stays readable on the background while locked.
QCheckBox* NewNavyOption(const char* name, const char* caption, const char* hint, QWidget* parent);
// Neither Return nor a default-button habit presses it; only a click or Space.
QPushButton* NewPictureButton(const char* name, const QString& caption, const QIcon& picture, QWidget* parent);
// A box the user reads but never types in: italic on grey (0xE4E4E4).
QLineEdit* NewReadOnlyBox(const char* name, QWidget* parent);

// The folder and document dialogs' pieces:
// the description box ("mFolderDescription") under its label, its scroll bar
// always shown, Tab moving on to the next control rather than typing a tab;
QPlainTextEdit* NewDescriptionBox(QLabel* label, QWidget* parent);
// the storing options in a row, left to right;
QHBoxLayout* NewOptionsRow(QCheckBox* compress, QCheckBox* encrypt, QCheckBox* history);
// Save ("BitBtn1") and Cancel ("BitBtn2") at the left of a row; Cancel closes
// the dialog without saving.
QHBoxLayout* NewSaveCancelRow(QDialog& form, QPushButton*& save, QPushButton*& cancel);

}  // namespace borvik
