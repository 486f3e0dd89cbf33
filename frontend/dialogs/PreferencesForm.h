#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace borvik {

// The preferences: whether the program asks for a password when it starts, and
// that password. There is no OK button: closing the window checks the entries
// (and may refuse) and then saves them; they take effect at the next start.
class TPreferencesForm : public QDialog {
    Q_OBJECT
public:
    // Loads the switch from the settings (FormCreate); raises when they cannot be read.
    TPreferencesForm();

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Security"
    QCheckBox* cbPassword = nullptr;
    QGroupBox* gbPassword = nullptr;
    QLabel* ePassword1Label = nullptr;
    QLineEdit* ePassword1 = nullptr;
    QLabel* ePassword2Label = nullptr;
    QLineEdit* ePassword2 = nullptr;

    void FormCreate();
    void cbPasswordClick();
    // Trims the entries and answers whether the window may close; tells the user why not.
    [[nodiscard]] bool FormCloseQuery();
    void FormClose();

    // Every way of closing (the close box, Escape) checks and saves first; a
    // refused check or a failed save keeps the window open with the entries.
    void done(int result) override;
};

// The preferences action: shows the dialog modally until the user closes it.
// The caller then refreshes the main window (its FormActivate).
void ShowPreferencesDialog();

}  // namespace borvik
