#include "frontend/ProgressForm.h"

#include "frontend/DialogLook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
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
        windowHandle()->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
    }
    show();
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
