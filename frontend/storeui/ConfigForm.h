#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace borvik {

// The data-location dialog of the first start. Accepted means the location in
// eLocation (trimmed) exists and may be used; every other way out means quitting.
class TConfigForm : public QDialog {
    Q_OBJECT
public:
    TConfigForm();

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* eLocation = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // Quit
    QPushButton* BitBtn2 = nullptr;  // Continue

    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
};

// The welcome text at the top of the dialog.
extern const char* const kWelcomeText;

}  // namespace borvik
