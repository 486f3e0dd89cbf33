#include "frontend/operations/OperationFence.h"

#include "frontend/operations/InputRepairs.h"
#include "frontend/operations/ProgramFilter.h"
#include "platform/WorkPulse.h"

#include <QApplication>
#include <QEvent>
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

// The windows that were up when a fence went up.
struct ShutOut {
    std::vector<QPointer<QWidget>> windows;
};

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> work;
};

struct FenceState {
    std::vector<ShutOut> fences;  // innermost last
    std::vector<Deferred> deferred;
    std::optional<WorkPulseListener> pulse;  // while the outermost fence stands
};

// Often enough that the windows repaint and the desktop sees the program
// answer; seldom enough that the work hardly notices.
constexpr std::chrono::milliseconds kPulseInterval {100};

FenceState& State()
{
    static FenceState state;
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

bool Holds(const ShutOut& fence, const QWidget* window)
{
    return std::any_of(fence.windows.begin(), fence.windows.end(),
                       [window](const QPointer<QWidget>& entry) { return entry == window; });
}

// Whether `receiver` is the window-system window of a shut-out window.
bool HoldsWindowOf(const ShutOut& fence, const QObject* receiver)
{
    return std::any_of(fence.windows.begin(), fence.windows.end(), [receiver](const QPointer<QWidget>& entry) {
        return entry && entry->windowHandle() == receiver;
    });
}

// A request to close a window: the window manager's, and, since both take
// one road, the program's own, which therefore waits until the operation is over.
bool IsCloseRequest(const QObject* receiver, const QEvent* event)
{
    return event->type() == QEvent::Close && receiver->isWindowType();
}

// Whether input for `receiver` may be handled while `fence` is innermost: only
// when it lies in a window that came up after the fence went up. An action or
// shortcut is judged by the widget it belongs to; input for an object in no
// widget at all stays out. The window system's window objects hand their
// input on to the widgets, which are judged then, so that the window's own
// record of which widget holds the mouse stays right.
bool TakesInput(const ShutOut& fence, QObject* receiver)
{
    if (receiver->isWindowType())
        return true;
    for (QObject* o = receiver; o; o = o->parent())
        if (o->isWidgetType())
            return !Holds(fence, static_cast<QWidget*>(o)->window());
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

class FenceFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const FenceState& state = State();
        if (state.fences.empty() || IsRepairEvent(event))
            return false;
        if (IsCloseRequest(receiver, event)) {
            if (!HoldsWindowOf(state.fences.back(), receiver))
                return false;
            event->ignore();  // the window stays
            return true;
        }
        if (!IsUserInput(event->type()) || TakesInput(state.fences.back(), receiver))
            return false;
        MendDropped(receiver, event);
        return true;
    }
};

// Takes in what the window system holds for the program so far: pending
// events first, then a round trip to the window system, then what came in
// meanwhile. Called while the fence still stands, so that the input given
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

void InstallOperationFence()
{
    InstallProgramFilterOnce<FenceFilter>();
}

OperationFence::OperationFence()
{
    InstallInputRepairs();
    InstallOperationFence();
    if (qApp)
        LetGoOfPointerAndKeyboard();
    FenceState& state = State();
    state.fences.push_back(WindowsUpNow());
    if (!state.pulse)
        state.pulse.emplace([] { QCoreApplication::processEvents(); }, kPulseInterval);
}

OperationFence::~OperationFence()
{
    FenceState& state = State();
    if (state.fences.size() == 1) {
        try {
            DropWaitingInput();
        } catch (...) {
            // Out of memory in the window system's queue: what is left there arrives later.
        }
        state.pulse.reset();
    }
    state.fences.pop_back();
    if (state.fences.empty() && !state.deferred.empty()) {
        try {
            RunDeferredLater();
        } catch (...) {
            // Out of memory: the waiting drop is dropped rather than the program.
        }
    }
}

bool OperationRunning()
{
    return !State().fences.empty();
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
