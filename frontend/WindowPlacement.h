#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace borvik {

// Where a window whose frame is `frame` should go so that the user can reach
// it: where it is when some screen's available area shows enough of its top
// edge to take hold of, else moved within `fallback` (its size stays, and
// where it does not fit, its top left corner is in the area).
[[nodiscard]] QPoint ReachablePosition(const QRect& frame, const QList<QRect>& available, const QRect& fallback);

// Moves a top-level window that a stored position put off every screen (one
// from another monitor set-up) onto the primary screen's available area.
void KeepOnScreen(QWidget& window);

}  // namespace borvik
