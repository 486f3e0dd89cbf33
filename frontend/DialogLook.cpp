/*
 * Gives the start-up dialogs their look: coloured captions through the button palette, a row of a
 * go-on and a give-up button, and centring on the primary screen.
 */
#include "frontend/DialogLook.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace borvik {

// Only the ButtonText role changes, on a copy of the button's own palette.
void SetButtonTextColour(QAbstractButton& button, const QColor& colour)
{
    QPalette colours = button.palette();
    colours.setColor(QPalette::ButtonText, colour);
    button.setPalette(colours);
}

// Both buttons are children of `dialog`, which owns them; the row is returned with no owner, so
// the caller must put it into a layout. With auto-default off, neither button becomes the default
// when it gets the focus.
QHBoxLayout* MakeGoOnGiveUpRow(QWidget& dialog, const QString& goOn, const QString& giveUp, QPushButton*& goOnButton,
                               QPushButton*& giveUpButton)
{
    // The object names are the ones the dialogs have always had: BitBtn2 goes on, BitBtn1 gives up.
    goOnButton = new QPushButton(goOn, &dialog);
    goOnButton->setObjectName("BitBtn2");
    SetButtonTextColour(*goOnButton, Qt::darkGreen);
    goOnButton->setAutoDefault(false);
    giveUpButton = new QPushButton(giveUp, &dialog);
    giveUpButton->setObjectName("BitBtn1");
    SetButtonTextColour(*giveUpButton, Qt::red);
    giveUpButton->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(goOnButton);
    // The stretch pushes the give-up button to the far edge.
    row->addStretch();
    row->addWidget(giveUpButton);
    return row;
}

void CentreOnScreen(QWidget& window)
{
    // Without a primary screen the window stays put; otherwise its centre goes to the centre of
    // the available area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace borvik
