#pragma once

#include <QColor>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace borvik {

// The coloured button captions of the start-up dialogs.
void SetButtonTextColour(QAbstractButton& button, const QColor& colour);
// The start-up dialogs' button row: the green go-on button bottom left, the red
// give-up button bottom right, neither taking Return by default. The buttons
// belong to `dialog`; the caller adds the answered layout to its own.
QHBoxLayout* MakeGoOnGiveUpRow(QWidget& dialog, const QString& goOn, const QString& giveUp, QPushButton*& goOnButton,
                               QPushButton*& giveUpButton);
// Places a window that has no owner in the middle of the screen.
void CentreOnScreen(QWidget& window);
// The width a window needs for the window manager to show the whole of `caption`
// beside the title bar's buttons, measured in the title bar's font.
[[nodiscard]] int TitleBarWidth(const QString& caption);

}  // namespace borvik
