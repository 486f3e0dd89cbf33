#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace borvik {

// The about window: the product picture, its name, the maker's notices and the
// slogan; OK closes it.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    TAboutForm();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;  // the product's name
    QLabel* Label4 = nullptr;  // the maker's notices, two lines
    QLabel* Label5 = nullptr;
    QLabel* Label2 = nullptr;  // the slogan, two lines
    QLabel* Label3 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();
};

// The about action: shows the window modally until it is closed.
void ShowAboutDialog();

}  // namespace borvik
