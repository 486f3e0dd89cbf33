#pragma once

#include <QDialog>

class QSize;

namespace borvik {

// What the folder and document dialogs do alike: each time the dialog becomes
// the active window it runs FormActivate, and Escape does not close it (only
// Cancel and the close box do).
class RecordDialog : public QDialog {
    Q_OBJECT
public:
    virtual void FormActivate() = 0;

protected:
    RecordDialog() = default;

    // A fixed window: the given size, or larger where the theme's fonts need
    // it, in the middle of the screen. Called once the controls are laid out.
    void FixSizeAndCentre(const QSize& clientSize);

    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace borvik
