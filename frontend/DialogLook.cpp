#include "frontend/DialogLook.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace borvik {

void SetButtonTextColour(QAbstractButton& button, const QColor& colour)
{
    QPalette colours = button.palette();
    colours.setColor(QPalette::ButtonText, colour);
    button.setPalette(colours);
}

void CentreOnScreen(QWidget& window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace borvik
