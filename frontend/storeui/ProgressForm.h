#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace borvik {

// The "please wait" window the file transforms show while they work. It is not
// modal and shows no progress; created once and then only hidden between uses.
// It is up only while the work goes on, so the user cannot close it: the
// program hides it when the work is done.
class TProgressForm : public QWidget {
    Q_OBJECT
public:
    TProgressForm();

    QLabel* lblWhat = nullptr;

    // Shows the window above `owner` (the window the work was asked for in),
    // which the window manager then never puts over it; nullptr when there is none.
    void ShowAbove(QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<QWidget> owner_;
    bool ownerWasMinimised_ = false;
};

}  // namespace borvik
