#include "frontend/operations/InputRepairs.h"
#include "frontend/operations/ProgramFilter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragLeaveEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace borvik {

namespace {

struct RepairState {
    // The last press aimed at a control was dropped: the window system may
    // still count it as the first half of a double click.
    bool lastPressDropped = false;
    // Buttons whose press was dropped and whose release has not come yet.
    Qt::MouseButtons pressesDropped;
    // The control that took the last press whose release has not come yet,
    // and the button pressed.
    QPointer<QWidget> pressHolder;
    Qt::MouseButton pressHolderButton = Qt::NoButton;
    // The repairs' own events on their way, innermost last.
    std::vector<const QEvent*> sending;
};

RepairState& State()
{
    static RepairState state;
    return state;
}

// Sends an event of the repairs' own, which every filter of the program lets pass.
void SendRepair(QObject* receiver, QEvent& event)
{
    std::vector<const QEvent*>& sending = State().sending;
    sending.push_back(&event);
    struct Done {
        std::vector<const QEvent*>& sending;
        ~Done() { sending.pop_back(); }
    } done {sending};
    QCoreApplication::sendEvent(receiver, &event);
}

// A control let go of without acting on it: it gets the release where no
// control acts on one, far outside itself. A button is no longer drawn
// pressed, a scroll-bar arrow or a spin box stops repeating, a list ends its
// selecting.
void ReleaseAway(QWidget& control, Qt::MouseButton button, Qt::MouseButtons stillDown,
                 Qt::KeyboardModifiers modifiers, const QPointingDevice* device, quint64 timestamp)
{
    const QPointF away(-10000, -10000);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, control.mapToGlobal(away), button, stillDown,
                        modifiers, device);
    release.setTimestamp(timestamp);
    SendRepair(&control, release);
}

// A control held down before whose release is dropped must still come up,
// without acting on it.
void ComeUp(QObject* receiver, const QMouseEvent& dropped)
{
    if (auto* control = qobject_cast<QWidget*>(receiver))
        ReleaseAway(*control, dropped.button(), dropped.buttons(), dropped.modifiers(), dropped.pointingDevice(),
                    dropped.timestamp());
}

// A dialog that comes up while a control is held down blocks the control's
// window, and the window system then hands the release to nobody: the
// control comes up now, as if the pointer had left it and been let go, so
// that a scroll-bar arrow does not go on repeating behind the dialog.
void ComeUpWhenBlocked(const QObject* window)
{
    RepairState& state = State();
    QWidget* control = state.pressHolder;
    if (!control || control->window() != window)
        return;
    state.pressHolder = nullptr;
    ReleaseAway(*control, state.pressHolderButton, Qt::NoButton, Qt::NoModifier,
                QPointingDevice::primaryPointingDevice(), 0);
}

// The key release of a button held down with the keyboard: the button comes
// up, not clicked.
void KeyUp(QObject* receiver)
{
    if (auto* button = qobject_cast<QAbstractButton*>(receiver); button && button->isDown())
        button->setDown(false);
}

// A drop that is refused ends the drag for its target as leaving it would:
// no drop mark stays drawn, no edge keeps scrolling.
void LeaveDrag(QObject* receiver)
{
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(receiver, &leave);
}

// The window system made a double click of a click whose first half was
// dropped: the control gets it as the single press it is.
void SinglePress(QObject* receiver, QMouseEvent& doubleClick)
{
    QMouseEvent press(QEvent::MouseButtonPress, doubleClick.position(), doubleClick.scenePosition(),
                      doubleClick.globalPosition(), doubleClick.button(), doubleClick.buttons(),
                      doubleClick.modifiers(), doubleClick.pointingDevice());
    press.setTimestamp(doubleClick.timestamp());
    // Judged as any other press, by every filter.
    QCoreApplication::sendEvent(receiver, &press);
    doubleClick.setAccepted(press.isAccepted());
}

// Keeps track of the presses and releases that controls were given.
void NoteTaken(QObject* receiver, const QEvent* event)
{
    RepairState& state = State();
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* press = static_cast<const QMouseEvent*>(event);
        state.lastPressDropped = false;
        state.pressesDropped &= ~press->button();
        // Handed on to the parents while a control does not take it: the last one holds it.
        state.pressHolder = static_cast<QWidget*>(receiver);
        state.pressHolderButton = press->button();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        state.pressHolder = nullptr;
    }
}

// Whether the event belongs to a press that was dropped: a move made with its
// button held, or its release.
bool FollowsDroppedPress(const QEvent* event)
{
    const Qt::MouseButtons dropped = State().pressesDropped;
    if (!dropped)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (event->type() == QEvent::MouseMove)
        return mouse->buttons() & dropped;
    if (event->type() == QEvent::MouseButtonRelease)
        return dropped & mouse->button();
    return false;
}

class RepairFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (IsRepairEvent(event))
            return false;
        if (event->type() == QEvent::WindowBlocked && receiver->isWidgetType())
            ComeUpWhenBlocked(receiver);
        // The window system's window objects hand their input on to the
        // controls, which are judged then; so their own record of which
        // control holds the mouse stays right.
        if (!receiver->isWidgetType())
            return false;
        RepairState& state = State();
        if (event->type() == QEvent::MouseButtonDblClick && state.lastPressDropped) {
            SinglePress(receiver, *static_cast<QMouseEvent*>(event));
            return true;
        }
        if (FollowsDroppedPress(event)) {
            if (event->type() == QEvent::MouseButtonRelease)
                state.pressesDropped &= ~static_cast<QMouseEvent*>(event)->button();
            return true;
        }
        NoteTaken(receiver, event);
        return false;
    }
};

}  // namespace

void InstallInputRepairs()
{
    InstallProgramFilterOnce<RepairFilter>();
}

void MendDropped(QObject* receiver, QEvent* event)
{
    RepairState& state = State();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        state.lastPressDropped = true;
        state.pressesDropped |= static_cast<QMouseEvent*>(event)->button();
        break;
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (!(state.pressesDropped & release->button()))
            ComeUp(receiver, *release);
        state.pressesDropped &= ~release->button();
        state.pressHolder = nullptr;
        break;
    }
    case QEvent::KeyRelease:
        KeyUp(receiver);
        break;
    case QEvent::ShortcutOverride:
        // Taken as an ordinary key, which is then dropped: no shortcut fires.
        event->accept();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Refused: the dragged files stay where they are.
        event->ignore();
        break;
    case QEvent::Drop:
        event->ignore();
        LeaveDrag(receiver);
        break;
    default:
        break;
    }
}

bool IsRepairEvent(const QEvent* event)
{
    const std::vector<const QEvent*>& sending = State().sending;
    return std::find(sending.begin(), sending.end(), event) != sending.end();
}

}  // namespace borvik
