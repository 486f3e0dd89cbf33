/*
 * Stands in for another program on the X display: it opens its own Xlib connection, then creates
 * and maps a small titled window that listens for key presses. The constructor waits until the
 * server reports the window mapped. TakeKeyboard moves the X input focus to the window, and
 * HasKeyboard asks the server where the focus is. Typed drains the queued key presses into text
 * that adds up across calls.
 */
#include "tests/frontend/support/OtherProgramWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace borvik::test {

struct OtherProgramWindow::Client {
    Display* display = nullptr;
    Window window = 0;
    ~Client()
    {
        // Closing the display also destroys the window that was made on this connection.
        if (display)
            XCloseDisplay(display);
    }
};

OtherProgramWindow::OtherProgramWindow() : client_(std::make_unique<Client>())
{
    client_->display = XOpenDisplay(nullptr);
    if (!client_->display)
        throw std::runtime_error("no X display for the other program");
    Display* display = client_->display;
    client_->window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 240, 120, 0, 0, WhitePixel(display, 0));
    XStoreName(display, client_->window, "Another program");
    XSelectInput(display, client_->window, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, client_->window);
    // XWindowEvent blocks until an event matching the mask arrives. The loop discards the others
    // until MapNotify, so the window is mapped when the constructor returns.
    for (XEvent event; XWindowEvent(display, client_->window, StructureNotifyMask, &event), event.type != MapNotify;) {
    }
}

OtherProgramWindow::~OtherProgramWindow() = default;

void OtherProgramWindow::TakeKeyboard()
{
    XSetInputFocus(client_->display, client_->window, RevertToParent, CurrentTime);
    // XSync waits until the server has processed the focus request, so a HasKeyboard call
    // afterwards sees the change.
    XSync(client_->display, False);
}

bool OtherProgramWindow::HasKeyboard()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(client_->display, &focus, &revert);
    return focus == client_->window;
}

QString OtherProgramWindow::Typed()
{
    Display* display = client_->display;
    // Syncing first brings any key presses the server already has into the queue before the queue
    // is drained.
    XSync(display, False);
    XEvent event;
    while (XCheckWindowEvent(display, client_->window, KeyPressMask, &event)) {
        char text[8] = {};
        KeySym symbol = 0;
        // Each key press gives at most 8 bytes of Latin-1 text. A key with no text gives a length
        // of 0 and adds nothing.
        const int length = XLookupString(&event.xkey, text, sizeof text, &symbol, nullptr);
        typed_ += QString::fromLatin1(text, length);
    }
    return typed_;
}

}  // namespace borvik::test
