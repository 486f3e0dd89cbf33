#pragma once

#include <QPoint>
#include <QPointer>
#include <QWindow>

#include <memory>

class QWidget;

namespace borvik::test {

// Input as a user gives it, through the window system, from any thread, so
// that it arrives while the program's own thread is busy and looks for no
// events. On a real X display it goes through the X server (XTest for the
// pointer, the window manager's messages for closing and exposing); on any
// other platform into the queue of Qt's window-system layer.
class WindowSystemInput {
public:
    // Where input for a widget goes; made on the program's thread.
    struct Target {
        QPointer<QWindow> window;
        QPoint inWindow;  // the widget's top left in its window
        QPoint onScreen;  // and on the screen
        unsigned long nativeWindow = 0;
        QSize windowSize;
    };

    WindowSystemInput();
    ~WindowSystemInput();
    WindowSystemInput(const WindowSystemInput&) = delete;
    WindowSystemInput& operator=(const WindowSystemInput&) = delete;

    [[nodiscard]] Target In(QWidget& widget) const;
    // Whether the input goes through a real X server.
    [[nodiscard]] bool ThroughX() const { return x_ != nullptr; }

    // `at` is a point of the target widget.
    void Click(const Target& target, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    // A button pressed, the pointer moved with it held, the button let go.
    void Press(const Target& target, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void MoveHolding(const Target& target, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void Release(const Target& target, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void DoubleClick(const Target& target, QPoint at);
    void RightClick(const Target& target, QPoint at) { Click(target, at, Qt::RightButton); }
    // A key pressed and let go: a letter (typed in lower case), a digit,
    // Return, Escape or Space. Through X it goes where the keyboard focus is,
    // which the program's active window holds; else to `target`'s window.
    void Key(const Target& target, Qt::Key key);
    // The window manager gives the target's window the keyboard, as when the user clicks it.
    void GiveKeyboard(const Target& target);
    // The window system asks for the whole window to be drawn again.
    void Redraw(const Target& target);
    // The window manager asks the window to close.
    void Close(const Target& target);
    // The window that the window manager is told to keep the target's window
    // above (its transient parent, WM_TRANSIENT_FOR on X); 0 when none.
    [[nodiscard]] unsigned long TransientFor(const Target& target) const;
    // Everything given so far has reached the window system.
    void Flush();

private:
    struct XServer;
    std::unique_ptr<XServer> x_;
};

}  // namespace borvik::test
