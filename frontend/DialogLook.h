#pragma once

#include <QColor>

class QAbstractButton;
class QWidget;

namespace borvik {

// The coloured button captions of the start-up dialogs.
void SetButtonTextColour(QAbstractButton& button, const QColor& colour);
// Places a window that has no owner in the middle of the screen.
void CentreOnScreen(QWidget& window);

}  // namespace borvik
