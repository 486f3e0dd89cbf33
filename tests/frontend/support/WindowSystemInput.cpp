/*
 * Gives input as a user would, by one of two routes. On xcb it goes through a second X connection,
 * using XTest and sent events. On any other platform it is queued asynchronously in Qt's
 * window-system interface. The constructor picks the route: it opens the X connection only on xcb
 * and requires XTest there. In turns a widget into a Target on the program's thread; the Target
 * holds the window, the offsets, the native id and the size, so the input methods can run on
 * another thread without touching the widget. Each method has an X branch that ends in XFlush and
 * a Qt branch. Flush waits for the server.
 */
#include "tests/frontend/support/WindowSystemInput.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointingDevice>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Names of X's own that Qt's key events use as well.
#undef KeyPress
#undef KeyRelease

#include <stdexcept>

namespace borvik::test {

namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

unsigned int XButton(Qt::MouseButton button)
{
    // Any button other than the right or middle one maps to X button 1.
    return button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
}

bool IsLetter(Qt::Key key)
{
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

bool IsDigit(Qt::Key key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

KeySym XKeySym(Qt::Key key)
{
    // Letters map to lower-case keysyms. For example, Qt::Key_C is Key_A + 2, which gives XK_a +
    // 2, that is XK_c.
    if (IsLetter(key))
        return XK_a + (key - Qt::Key_A);
    if (IsDigit(key))
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Space:
        return XK_space;
    default:
        // Any other key throws rather than sending some other key, so the X route accepts only the
        // keys the header names.
        throw std::invalid_argument("no key of the test's own: " + std::to_string(key));
    }
}

QString KeyText(Qt::Key key)
{
    // Uses the same ranges as XKeySym and gives the text a Qt key event carries. An unlisted key
    // gives empty text here instead of throwing.
    if (IsLetter(key))
        return QString(QChar('a' + (key - Qt::Key_A)));
    if (IsDigit(key))
        return QString(QChar('0' + (key - Qt::Key_0)));
    switch (key) {
    case Qt::Key_Return:
        return "\r";
    case Qt::Key_Escape:
        return QString(QChar(0x1b));
    case Qt::Key_Space:
        return " ";
    default:
        return {};
    }
}

}  // namespace

// A connection of its own, used only by the thread that gives the input.
struct WindowSystemInput::XServer {
    Display* display = nullptr;
    ~XServer()
    {
        if (display)
            XCloseDisplay(display);
    }
};

WindowSystemInput::WindowSystemInput()
{
    // Made here, on the program's thread, rather than by the first event given on another.
    (void)QPointingDevice::primaryPointingDevice();
    (void)QInputDevice::primaryKeyboard();
    // On any platform other than xcb, x_ stays null, so every method takes its Qt branch and
    // ThroughX answers false.
    if (QGuiApplication::platformName() != "xcb")
        return;
    x_ = std::make_unique<XServer>();
    x_->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // If this throws, x_ has already been constructed, so its destructor closes any display that
    // did open.
    if (!x_->display || !XTestQueryExtension(x_->display, &event, &error, &major, &minor))
        throw std::runtime_error("the X server offers no XTest");
}

WindowSystemInput::~WindowSystemInput() = default;

WindowSystemInput::Target WindowSystemInput::In(QWidget& widget) const
{
    QWidget* top = widget.window();
    Target target;
    target.window = top->windowHandle();
    // inWindow is the widget's offset in its top-level window and onScreen is its global position;
    // the input methods add `at` to each. For example, a widget at (10,20) in its window with `at`
    // = (5,5) gets (15,25).
    target.inWindow = widget.mapTo(top, QPoint(0, 0));
    target.onScreen = widget.mapToGlobal(QPoint(0, 0));
    // The native id is read here, on the program's thread, so the X branches never have to ask the
    // widget for it.
    target.nativeWindow = static_cast<unsigned long>(top->winId());
    target.windowSize = top->size();
    return target;
}

void WindowSystemInput::Click(const Target& target, QPoint at, Qt::MouseButton button)
{
    Press(target, at, button);
    // Press and release go to the same point with nothing between them, so the pointer does not
    // move during the click.
    Release(target, at, button);
}

void WindowSystemInput::Press(const Target& target, QPoint at, Qt::MouseButton button)
{
    if (x_) {
        const QPoint screen = target.onScreen + at;
        // The pointer is moved to the point first, so the button event that follows lands there;
        // -1 means the pointer's current screen.
        XTestFakeMotionEvent(x_->display, -1, screen.x(), screen.y(), CurrentTime);
        XTestFakeButtonEvent(x_->display, XButton(button), True, CurrentTime);
        // XFlush sends the requests without waiting for the server to handle them; Flush is the
        // call that waits.
        XFlush(x_->display);
        return;
    }
    // In the Qt branch, the pressed button is both the held state and the button that changed.
    QWindowSystemInterface::handleMouseEvent<Async>(target.window, target.inWindow + at, target.onScreen + at, button,
                                                    button, QEvent::MouseButtonPress);
}

void WindowSystemInput::MoveHolding(const Target& target, QPoint at, Qt::MouseButton button)
{
    if (x_) {
        const QPoint screen = target.onScreen + at;
        XTestFakeMotionEvent(x_->display, -1, screen.x(), screen.y(), CurrentTime);
        XFlush(x_->display);
        return;
    }
    // A move carries the held button as its state and NoButton as the changed button. On X the
    // button stays down from Press, so only the pointer moves.
    QWindowSystemInterface::handleMouseEvent<Async>(target.window, target.inWindow + at, target.onScreen + at, button,
                                                    Qt::NoButton, QEvent::MouseMove);
}

void WindowSystemInput::Release(const Target& target, QPoint at, Qt::MouseButton button)
{
    if (x_) {
        const QPoint screen = target.onScreen + at;
        XTestFakeMotionEvent(x_->display, -1, screen.x(), screen.y(), CurrentTime);
        XTestFakeButtonEvent(x_->display, XButton(button), False, CurrentTime);
        XFlush(x_->display);
        return;
    }
    // After a release no button is held, so NoButton is the state and `button` is the button that
    // changed.
    QWindowSystemInterface::handleMouseEvent<Async>(target.window, target.inWindow + at, target.onScreen + at,
                                                    Qt::NoButton, button, QEvent::MouseButtonRelease);
}

void WindowSystemInput::DoubleClick(const Target& target, QPoint at)
{
    // Two clicks in a row at the same point; the receiver's double-click interval decides whether
    // they count as a double click.
    Click(target, at);
    Click(target, at);
}

void WindowSystemInput::Key(const Target& target, Qt::Key key)
{
    if (x_) {
        // On X the key goes to whichever window holds the focus, and target is not used.
        const KeyCode code = XKeysymToKeycode(x_->display, XKeySym(key));
        XTestFakeKeyEvent(x_->display, code, True, CurrentTime);
        XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
        XFlush(x_->display);
        return;
    }
    const QString text = KeyText(key);
    // Press and release carry the same text and no modifiers, so letters arrive in lower case.
    QWindowSystemInterface::handleKeyEvent<Async>(target.window, QEvent::KeyPress, key, Qt::NoModifier, text);
    QWindowSystemInterface::handleKeyEvent<Async>(target.window, QEvent::KeyRelease, key, Qt::NoModifier, text);
}

void WindowSystemInput::GiveKeyboard(const Target& target)
{
    if (x_) {
        XSetInputFocus(x_->display, target.nativeWindow, RevertToParent, CurrentTime);
        XFlush(x_->display);
        return;
    }
    // Without X, activating the window stands in for the window manager giving it the keyboard.
    QWindowSystemInterface::handleWindowActivated(target.window, Qt::MouseFocusReason);
}

void WindowSystemInput::Redraw(const Target& target)
{
    if (x_) {
        XEvent event {};
        event.xexpose.type = Expose;
        event.xexpose.window = target.nativeWindow;
        event.xexpose.width = target.windowSize.width();
        event.xexpose.height = target.windowSize.height();
        // XEvent {} leaves x and y at 0, so the expose covers the whole window from its top left
        // to windowSize.
        XSendEvent(x_->display, target.nativeWindow, False, ExposureMask, &event);
        XFlush(x_->display);
        return;
    }
    QWindowSystemInterface::handleExposeEvent<Async>(target.window, QRect(QPoint(), target.windowSize));
}

void WindowSystemInput::Close(const Target& target)
{
    if (x_) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target.nativeWindow;
        // This is the window manager's close request: a WM_PROTOCOLS message with WM_DELETE_WINDOW
        // in its first word.
        event.xclient.message_type = XInternAtom(x_->display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_->display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x_->display, target.nativeWindow, False, NoEventMask, &event);
        XFlush(x_->display);
        return;
    }
    QWindowSystemInterface::handleCloseEvent<Async>(target.window);
}

unsigned long WindowSystemInput::TransientFor(const Target& target) const
{
    if (x_) {
        Window parent = 0;
        // A window without the hint answers 0.
        if (!XGetTransientForHint(x_->display, target.nativeWindow, &parent))
            return 0;
        return parent;
    }
    // A target window that no longer exists reads as null through QPointer and answers 0.
    const QWindow* parent = target.window ? target.window->transientParent() : nullptr;
    return parent ? static_cast<unsigned long>(parent->winId()) : 0;
}

void WindowSystemInput::Flush()
{
    // XSync waits until the server has processed every request sent so far. Without X there is
    // nothing to wait for.
    if (x_)
        XSync(x_->display, False);
}

}  // namespace borvik::test
