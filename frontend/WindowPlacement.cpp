#include "frontend/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace borvik {

namespace {

// The strip along the window's top that holds its title bar, and how much of
// it must show for the window to be taken hold of and dragged.
constexpr int kTitleStrip = 24;
constexpr int kGrip = 40;

int Clamped(int position, int size, int first, int length)
{
    return std::max(first, std::min(position, first + length - size));
}

}  // namespace

QPoint ReachablePosition(const QRect& frame, const QList<QRect>& available, const QRect& fallback)
{
    const QRect title(frame.left(), frame.top(), frame.width(), std::min(kTitleStrip, frame.height()));
    const int grip = std::min(kGrip, frame.width());
    for (const QRect& area : available)
        if (title.intersected(area).width() >= grip)
            return frame.topLeft();
    return {Clamped(frame.left(), frame.width(), fallback.left(), fallback.width()),
            Clamped(frame.top(), frame.height(), fallback.top(), fallback.height())};
}

void KeepOnScreen(QWidget& window)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    QList<QRect> available;
    for (const QScreen* screen : QGuiApplication::screens())
        available.append(screen->availableGeometry());
    const QRect frame(window.pos(), window.size());
    const QPoint place = ReachablePosition(frame, available, primary->availableGeometry());
    if (place != frame.topLeft())
        window.move(place);
}

}  // namespace borvik
