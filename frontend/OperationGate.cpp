#include "frontend/OperationGate.h"

#include "platform/WorkPulse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragLeaveEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace borvik {

namespace {

// The windows that were up when a scope began.
struct ShutOut {
    std::vector<QPointer<QWidget>> windows;
};

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> work;
};

struct GateState {
    std::vector<ShutOut> scopes;  // innermost last
    std::vector<Deferred> deferred;
    std::optional<WorkPulseListener> pulse;  // while the outermost scope lives
    // The last press aimed at a control was dropped: the window system may
    // still count it as the first half of a double click.
    bool lastPressDropped = false;
    // Buttons whose press was dropped and whose release has not come yet.
    Qt::MouseButtons pressesDropped;
    // The control that took the last press whose release has not come yet,
    // and the button pressed.
    QPointer<QWidget> pressHolder;
    Qt::MouseButton pressHolderButton = Qt::NoButton;
    // Since the last key a control took.
    QElapsedTimer sinceLastKey;
    // The kind of an event of the fence's own that is on its way to a control
    // (and to its parents, should it not take it): it passes.
    QEvent::Type forwarding = QEvent::None;
};

// Often enough that the windows repaint and the desktop sees the program
// answer; seldom enough that the work hardly notices.
constexpr std::chrono::milliseconds kPulseInterval {100};

// How long the user has not typed before typing counts as paused: longer
// than the gaps between a typist's keys and words.
constexpr qint64 kTypingPauseMs = 1000;

GateState& State()
{
    static GateState state;
    return state;
}

ShutOut WindowsUpNow()
{
    ShutOut now;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            now.windows.emplace_back(top);
    return now;
}

bool Holds(const ShutOut& scope, const QWidget* window)
{
    return std::any_of(scope.windows.begin(), scope.windows.end(),
                       [window](const QPointer<QWidget>& entry) { return entry == window; });
}

// Whether `receiver` is the window-system window of a shut-out window.
bool HoldsWindowOf(const ShutOut& scope, const QObject* receiver)
{
    return std::any_of(scope.windows.begin(), scope.windows.end(), [receiver](const QPointer<QWidget>& entry) {
        return entry && entry->windowHandle() == receiver;
    });
}

// A request to close a window: the window manager's, and, since both take
// one road, the program's own, which therefore waits until the operation is over.
bool IsCloseRequest(const QObject* receiver, const QEvent* event)
{
    return event->type() == QEvent::Close && receiver->isWindowType();
}

// Sends an event of the fence's own, which the fence lets pass.
void Forward(QObject* receiver, QEvent& event)
{
    GateState& state = State();
    const QEvent::Type outer = state.forwarding;
    state.forwarding = event.type();
    struct Restore {
        GateState& state;
        QEvent::Type outer;
        ~Restore() { state.forwarding = outer; }
    } restore {state, outer};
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
    Forward(&control, release);
}

// A control held down before the operation whose release is dropped must
// still come up, without acting on it.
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
    GateState& state = State();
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
    // Judged as any other press, by the fence too.
    QCoreApplication::sendEvent(receiver, &press);
    doubleClick.setAccepted(press.isAccepted());
}

// Keeps track of the presses and releases that controls were given.
void NoteTaken(QObject* receiver, const QEvent* event)
{
    if (!receiver->isWidgetType())
        return;
    GateState& state = State();
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        state.lastPressDropped = false;
    if (event->type() == QEvent::KeyPress)
        state.sinceLastKey.start();
    if (event->type() == QEvent::MouseButtonPress) {
        // Handed on to the parents while a control does not take it: the last one holds it.
        state.pressHolder = static_cast<QWidget*>(receiver);
        state.pressHolderButton = static_cast<const QMouseEvent*>(event)->button();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        state.pressesDropped &= ~static_cast<const QMouseEvent*>(event)->button();
        state.pressHolder = nullptr;
    }
}

// Whether input for `receiver` may be handled while `scope` is innermost: only
// when it lies in a window that came up after the scope began. An action or
// shortcut is judged by the widget it belongs to; input for an object in no
// widget at all stays out. The window system's window objects hand their
// input on to the widgets, which are judged then, so that the window's own
// record of which widget holds the mouse stays right.
bool TakesInput(const ShutOut& scope, QObject* receiver)
{
    if (receiver->isWindowType())
        return true;
    for (QObject* o = receiver; o; o = o->parent())
        if (o->isWidgetType())
            return !Holds(scope, static_cast<QWidget*>(o)->window());
    return false;
}

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

class InputFence : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        GateState& state = State();
        if (state.forwarding != QEvent::None && event->type() == state.forwarding)
            return false;
        if (event->type() == QEvent::WindowBlocked && receiver->isWidgetType())
            ComeUpWhenBlocked(receiver);
        if (event->type() == QEvent::MouseButtonDblClick && receiver->isWidgetType() && state.lastPressDropped) {
            SinglePress(receiver, *static_cast<QMouseEvent*>(event));
            return true;
        }
        if (state.scopes.empty()) {
            NoteTaken(receiver, event);
            return false;
        }
        if (IsCloseRequest(receiver, event)) {
            if (!HoldsWindowOf(state.scopes.back(), receiver))
                return false;
            event->ignore();  // the window stays
            return true;
        }
        if (!IsUserInput(event->type()) || TakesInput(state.scopes.back(), receiver)) {
            NoteTaken(receiver, event);
            return false;
        }
        DropInput(receiver, event);
        return true;
    }

private:
    static void DropInput(QObject* receiver, QEvent* event)
    {
        GateState& state = State();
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
};

void InstallFence()
{
    static QPointer<InputFence> fence;
    if (fence || !qApp)
        return;
    fence = new InputFence(qApp);
    qApp->installEventFilter(fence);
}

// Takes in what the window system holds for the program so far: pending
// events first, then a round trip to the window system, then what came in
// meanwhile. Called while the fence is still up, so that the input given
// during the operation is dropped now rather than handled after it.
void DropWaitingInput()
{
    if (qApp)
        QGuiApplication::sync();
}

// A menu or other popup open when an operation begins would keep the pointer
// and the keyboard from the operation's own windows, and so would a control
// that holds either: the popup closes, the control lets go.
void LetGoOfPointerAndKeyboard()
{
    for (int open = 0; open < 16; ++open) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
}

void RunDeferredLater()
{
    std::vector<Deferred> waiting = std::move(State().deferred);
    State().deferred.clear();
    for (Deferred& item : waiting) {
        if (!item.context)
            continue;
        QObject* context = item.context;
        // Asked again when it runs: another operation may have begun by then.
        QTimer::singleShot(0, context, [context, work = std::move(item.work)] { WhenNoOperation(context, work); });
    }
}

}  // namespace

OperationScope::OperationScope()
{
    InstallFence();
    if (qApp)
        LetGoOfPointerAndKeyboard();
    GateState& state = State();
    state.scopes.push_back(WindowsUpNow());
    if (!state.pulse)
        state.pulse.emplace([] { QCoreApplication::processEvents(); }, kPulseInterval);
}

OperationScope::~OperationScope()
{
    GateState& state = State();
    if (state.scopes.size() == 1) {
        try {
            DropWaitingInput();
        } catch (...) {
            // Out of memory in the window system's queue: what is left there arrives later.
        }
        state.pulse.reset();
    }
    state.scopes.pop_back();
    if (state.scopes.empty() && !state.deferred.empty()) {
        try {
            RunDeferredLater();
        } catch (...) {
            // Out of memory: the waiting drop is dropped rather than the program.
        }
    }
}

bool OperationRunning()
{
    return !State().scopes.empty();
}

bool InputUnderWay()
{
    if (!qApp)
        return false;
    const QElapsedTimer& sinceLastKey = State().sinceLastKey;
    const bool typing = sinceLastKey.isValid() && sinceLastKey.elapsed() < kTypingPauseMs;
    return typing || QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton;
}

void WhenNoOperation(QObject* context, std::function<void()> work)
{
    if (!context || !work)
        return;
    if (!OperationRunning()) {
        work();
        return;
    }
    State().deferred.push_back({context, std::move(work)});
}

}  // namespace borvik
