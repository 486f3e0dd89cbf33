#pragma once

#include "tests/frontend/support/WindowSystemInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace borvik::test {

// Marks a point in a queue of events: it has been passed once the marker
// event, given after everything before it, has arrived.
class QueueMarker : public QObject {
public:
    bool Passed = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        Passed = true;
        return true;
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            Passed = true;
        return false;
    }
};

// Whether the program has handled every event posted so far, and what
// handling them posted in turn: what would be carried out later has been.
[[nodiscard]] inline bool PostedEventsHandled()
{
    for (int round = 0; round < 2; ++round) {
        QueueMarker marker;
        QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
        if (!QTest::qWaitFor([&marker] { return marker.Passed; }, 10000))
            return false;
    }
    return true;
}

// Whether the program has handled all the input given through `input` so
// far: a redraw of `window`, asked for through the same window system after
// it, has arrived; and then everything that input posted.
[[nodiscard]] inline bool WindowSystemInputHandled(WindowSystemInput& input, QWidget& window)
{
    QueueMarker marker;
    window.windowHandle()->installEventFilter(&marker);
    input.Redraw(input.In(window));
    input.Flush();
    return QTest::qWaitFor([&marker] { return marker.Passed; }, 10000) && PostedEventsHandled();
}

}  // namespace borvik::test
