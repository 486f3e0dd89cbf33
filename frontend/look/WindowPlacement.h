#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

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

// The frame that a window framed by `frame` gets so that it lies wholly in
// `area`: moved into it and, where it is larger, made as large as the area
// but never smaller than `smallest` (a window that still does not fit has its
// top left corner, and so its title bar, in the area).
[[nodiscard]] QRect FrameWithin(const QRect& frame, const QRect& area, const QSize& smallest);

// Installed for the run: every window the program opens lies wholly on the
// screen it opens on. Looked at once the window system shows the window, when
// the window manager has placed and framed it, for the frame is part of what
// must fit; a window placed partly off the screen is moved onto it and, where
// the screen is too small for it, made smaller.
class WindowsOnScreen : public QObject {
public:
    WindowsOnScreen();
    ~WindowsOnScreen() override;
    WindowsOnScreen(const WindowsOnScreen&) = delete;
    WindowsOnScreen& operator=(const WindowsOnScreen&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opened by the program and not yet shown by the window system.
    QList<QPointer<QWidget>> opening_;
};

}  // namespace borvik
