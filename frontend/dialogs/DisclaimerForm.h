#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace borvik {

// Shown on the very first run; start-up goes on only when the user agrees.
// Accepted means "I Agree"; every other way out means disagreeing.
class TDisclaimerForm : public QDialog {
    Q_OBJECT
public:
    TDisclaimerForm();

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // I Disagree
    QPushButton* BitBtn2 = nullptr;  // I Agree

    void BitBtn1Click();
    void BitBtn2Click();
};

// The disclaimer's wording, one line per line of the box.
extern const char* const kDisclaimerText;

}  // namespace borvik
