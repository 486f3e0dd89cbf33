#include "frontend/look/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

QRect FrameWithin(const QRect& frame, const QRect& area, const QSize& smallest)
{
    const int width = std::max(std::min(frame.width(), area.width()), smallest.width());
    const int height = std::max(std::min(frame.height(), area.height()), smallest.height());
    return {Clamped(frame.left(), width, area.left(), area.width()),
            Clamped(frame.top(), height, area.top(), area.height()), width, height};
}

namespace {

// Windows of their own that the window manager frames and places; menus,
// tooltips and the like place themselves beside what they belong to.
bool IsFramedWindow(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

void FitOnScreen(QWidget& widget)
{
    QWindow* window = widget.windowHandle();
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QMargins margins = window->frameMargins();
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize smallest = widget.minimumSize().expandedTo(widget.minimumSizeHint()) + frameExtra;
    const QRect fitted = FrameWithin(frame, screen->availableGeometry(), smallest);
    if (fitted.size() != frame.size())
        widget.resize(fitted.size() - frameExtra);
    if (fitted.topLeft() != frame.topLeft())
        window->setFramePosition(fitted.topLeft());
}

}  // namespace

WindowsOnScreen::WindowsOnScreen()
{
    qApp->installEventFilter(this);
}

WindowsOnScreen::~WindowsOnScreen()
{
    qApp->removeEventFilter(this);
}

bool WindowsOnScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The program's own show, not the window system's after a minimise.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (IsFramedWindow(*widget) && !opening_.contains(widget))
            opening_.append(widget);
        return false;
    }
    // Shown by the window system: placed and framed by the window manager by now.
    if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
        // Windows deleted before they were shown are dropped on the way.
        for (int i = 0; i < opening_.size(); ++i) {
            const QPointer<QWidget> widget = opening_[i];
            if (widget && widget->windowHandle() != watched)
                continue;
            opening_.removeAt(i--);
            if (widget && widget->isVisible())
                FitOnScreen(*widget);
        }
    }
    return false;
}

}  // namespace borvik
