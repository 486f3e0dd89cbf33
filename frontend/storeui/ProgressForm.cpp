#include "frontend/storeui/ProgressForm.h"

#include "frontend/look/DialogLook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QWindow>

namespace borvik {

TProgressForm::TProgressForm()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                           Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName("ProgressForm");
    setWindowTitle("Borvik");
    setFixedSize(505, 50);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xDF, 0xEF, 0xF2));
    setPalette(colours);
    setAutoFillBackground(true);

    lblWhat = new QLabel("Please wait...", this);
    lblWhat->setObjectName("lblWhat");
    lblWhat->move(9, 7);
    lblWhat->setMinimumWidth(505 - 2 * 9);
    QPalette text = lblWhat->palette();
    text.setColor(QPalette::WindowText, Qt::red);
    lblWhat->setPalette(text);
}

void TProgressForm::ShowAbove(QWidget* owner)
{
    // Transient for the owner: kept above it by any window manager, even
    // when the user clicks the owner while the work goes on.
    // Told to the window system as the window comes up.
    if (!isVisible()) {
        winId();
        owner_ = owner ? owner->window() : nullptr;
        ownerWasMinimised_ = owner_ && owner_->isMinimized();
        windowHandle()->setTransientParent(owner_ ? owner_->windowHandle() : nullptr);
    }
    show();
}

void TProgressForm::changeEvent(QEvent* event)
{
    // Minimised while the work goes on (window managers minimise a window
    // together with the one it is kept above): it comes back at once, and the
    // window manager brings back what it minimised with it. Hidden, the window
    // could not say that the work goes on, and the user would find the program
    // gone.
    if (event->type() == QEvent::WindowStateChange && isVisible() && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isMinimized())
                showNormal();
        });
    QWidget::changeEvent(event);
}

void TProgressForm::hideEvent(QHideEvent* event)
{
    // The work is over: the window it was done for is shown again if it was
    // minimised meanwhile (with this window, or as this window went).
    if (!event->spontaneous()) {
        if (owner_ && !ownerWasMinimised_ && owner_->isMinimized())
            owner_->showNormal();
        owner_ = nullptr;
    }
    QWidget::hideEvent(event);
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4, the title bar): the work goes on,
    // so the window stays and keeps saying so.
    event->ignore();
}

void TProgressForm::showEvent(QShowEvent* event)
{
    // Centred on the screen each time it comes up.
    CentreOnScreen(*this);
    QWidget::showEvent(event);
}

}  // namespace borvik
