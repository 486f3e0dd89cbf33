// The program's windows as a real window manager treats them: placed and
// framed when they open, minimised and restored as the user asks. Runs on an
// X display of its own with openbox managing it (OnXServer.sh --openbox), and
// reads where the windows are and whether they are minimised from the X
// server, as any other program on the display would see them.

#include "frontend/dialogs/AboutForm.h"
#include "frontend/dialogs/AddMultipleFilesForm.h"
#include "frontend/dialogs/DocumentForm.h"
#include "frontend/look/WindowPlacement.h"
#include "frontend/search/SearchForm.h"
#include "frontend/storeui/ProgressForm.h"
#include "frontend/storeui/QtUserInterface.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/LargeFile.h"
#include "tests/frontend/support/MenuDriving.h"
#include "tests/frontend/support/RealWindows.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// A name of X's own that Qt's events use as well.
#undef Expose

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace borvik;
using namespace borvik::test;

namespace {

// ICCCM's WM_STATE values.
constexpr long kNormalState = 1;
constexpr long kIconicState = 3;

// The X server's view of the windows, on a connection of its own: one per
// thread that looks.
class XView {
public:
    XView() : display_(XOpenDisplay(nullptr)) {}
    ~XView()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XView(const XView&) = delete;
    XView& operator=(const XView&) = delete;

    bool WindowManaged() const
    {
        if (!display_)
            return false;
        unsigned char* data = nullptr;
        unsigned long count = 0;
        const bool named = Property(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &data, &count);
        XFree(data);
        return named && count == 1;
    }

    QRect Screen() const { return {0, 0, DisplayWidth(display_, 0), DisplayHeight(display_, 0)}; }

    // The window's frame on the screen: its outermost ancestor below the
    // root, which is the window manager's frame once it has taken the window.
    QRect Frame(Window window) const
    {
        const Window top = Outermost(window);
        XWindowAttributes look {};
        XGetWindowAttributes(display_, top, &look);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, top, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        const int border = look.border_width;
        return {x - border, y - border, look.width + 2 * border, look.height + 2 * border};
    }

    // Put in a frame by the window manager and on the screen.
    bool Framed(Window window) const
    {
        const Window top = Outermost(window);
        XWindowAttributes look {};
        return top != window && XGetWindowAttributes(display_, top, &look) && look.map_state == IsViewable;
    }

    // The window manager's WM_STATE of the window; 0 when it has none.
    long State(Window window) const
    {
        unsigned char* data = nullptr;
        unsigned long count = 0;
        const Atom wmState = XInternAtom(display_, "WM_STATE", False);
        long state = 0;
        if (Property(window, "WM_STATE", wmState, &data, &count) && count >= 1)
            state = reinterpret_cast<long*>(data)[0];
        XFree(data);
        return state;
    }

    // What the title bar's minimise button does: asks the window manager to
    // minimise the window.
    void Minimise(Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_CHANGE_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = kIconicState;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display_, False);
    }

private:
    Window Outermost(Window window) const
    {
        Window top = window;
        for (;;) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, top, &root, &parent, &children, &count))
                return top;
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                return top;
            top = parent;
        }
    }

    bool Property(Window window, const char* name, Atom type, unsigned char** data, unsigned long* count) const
    {
        Atom actual = 0;
        int format = 0;
        unsigned long after = 0;
        return XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 16, False, type, &actual,
                                  &format, count, &after, data) == Success &&
               actual == type;
    }

    Display* display_;
};

QString Described(const QRect& rect)
{
    return QString("%1x%2 at %3,%4 (right edge %5, bottom edge %6)")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.right() + 1)
        .arg(rect.bottom() + 1);
}

// Waits for the window manager to frame the window, then for the frame to lie
// wholly on the screen; answers what fails, or nothing.
QString WhollyOnScreen(QWidget& window)
{
    XView x;
    const Window id = window.winId();
    if (!QTest::qWaitFor([&] { return x.Framed(id); }, 10000))
        return window.windowTitle() + ": the window manager did not frame it";
    (void)QTest::qWaitFor([&] { return x.Screen().contains(x.Frame(id)); }, 5000);
    const QRect frame = x.Frame(id);
    if (!x.Screen().contains(frame))
        return window.windowTitle() + ": the frame is " + Described(frame) + " on a screen of " + Described(x.Screen());
    return {};
}

// Once the window system shows the progress window that says that the store
// compresses the second file, asks the window manager on a thread of its own
// to minimise `minimised`, and follows the progress window's state for as
// long as that compressing goes on.
class MinimiseWhileCompressing : public QObject {
public:
    MinimiseWhileCompressing(QWidget& progress, Window minimised)
        : progress_(progress), window_(static_cast<Window>(progress.winId())), thread_([this, minimised] {
              XView x;
              const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!stop_ && !(shown_ == 2 && exposed_)) {
                  if (std::chrono::steady_clock::now() > giveUp)
                      return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
              if (stop_ || !compressing_)
                  return;
              x.Minimise(minimised);
              while (!stop_ && compressing_ && !Minimised)
                  Minimised = x.State(minimised) == kIconicState;
              while (!stop_ && compressing_ && !ProgressBackWhileWorking)
                  ProgressBackWhileWorking = x.State(window_) == kNormalState && compressing_;
          })
    {
        progress_.installEventFilter(this);
        progress_.windowHandle()->installEventFilter(this);
    }
    ~MinimiseWhileCompressing() override
    {
        stop_ = true;
        thread_.join();
        progress_.removeEventFilter(this);
        progress_.windowHandle()->removeEventFilter(this);
    }
    // The window manager minimised the window asked for while the work went on.
    std::atomic<bool> Minimised {false};
    // The progress window was on the screen after that, before the work was done.
    std::atomic<bool> ProgressBackWhileWorking {false};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &progress_ && event->type() == QEvent::Show && !event->spontaneous()) {
            exposed_ = false;  // before the count that the thread waits for
            const auto* text = progress_.findChild<QLabel*>();
            compressing_ = text && text->text().startsWith("Please wait, compressing");
            shown_ += compressing_ ? 1 : 0;
        } else if (watched == &progress_ && event->type() == QEvent::Hide && !event->spontaneous()) {
            compressing_ = false;
        } else if (watched == progress_.windowHandle() && event->type() == QEvent::Expose) {
            // Mapped anew by the window server, which the window manager saw to first.
            exposed_ = exposed_ || progress_.windowHandle()->isExposed();
        }
        return false;
    }

private:
    QWidget& progress_;
    const Window window_;
    std::atomic<int> shown_ {0};
    std::atomic<bool> exposed_ {false};
    std::atomic<bool> compressing_ {false};
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != "xcb" || !XView().WindowManaged())
            QSKIP("needs an X display with a window manager (OnXServer.sh --openbox)");
        onScreen_ = std::make_unique<WindowsOnScreen>();  // as the program's entry installs it
    }

    void cleanupTestCase() { onScreen_.reset(); }

    void EveryWindowOpensWhollyOnTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* window : {"main window", "main window stored partly off the screen", "search window",
                                   "progress window", "question box", "document dialog", "about box"})
            QTest::newRow(window) << QString(window);
    }

    // Placed by the window manager and framed: the frame lies on the screen,
    // whatever the screen's size.
    void EveryWindowOpensWhollyOnTheScreen()
    {
        QFETCH(QString, window);
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        const QRect screen = XView().Screen();
        QString fault;
        if (window == "main window") {
            fault = WhollyOnScreen(form);
        } else if (window == "main window stored partly off the screen") {
            // Its title bar is still there to take hold of.
            cab.Restart([&] {
                cab.Env().SetSetting("MainWindow", "Left", std::to_string(screen.width() - 400));
                cab.Env().SetSetting("MainWindow", "Top", std::to_string(screen.height() - 300));
                cab.Env().SetSetting("MainWindow", "Width", "700");
                cab.Env().SetSetting("MainWindow", "Height", "500");
            });
            fault = WhollyOnScreen(cab.Form());
        } else if (window == "search window") {
            ShowSearchForm();
            fault = WhollyOnScreen(*SearchForm);
        } else if (window == "progress window") {
            RealWindows ui;
            ui->ShowProgress("Please wait, compressing file...");
            fault = WhollyOnScreen(*ui->ProgressForm());
            ui->HideProgress();
        } else if (window == "question box") {
            RealWindows ui;
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                fault = WhollyOnScreen(*box);
                box->reject();
            });
            (void)ui->Confirm("Confirm", "Really?");
        } else if (window == "document dialog") {
            WhileShown<TDocumentForm>([&](TDocumentForm& dialog) { fault = WhollyOnScreen(dialog); });
            form.AddNewDocument();
        } else if (window == "about box") {
            WhileShown<TAboutForm>([&](TAboutForm& dialog) { fault = WhollyOnScreen(dialog); });
            ShowAboutDialog();
        }
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void MinimisedDuringAStore_data()
    {
        QTest::addColumn<bool>("progressWindow");  // else the main window
        QTest::newRow("the progress window") << true;
        QTest::newRow("the main window") << false;
    }

    // The user minimises a window while a large file is stored. The progress
    // window does not go on its own: it is back while the work goes on. And
    // when the work is done, the main window is on the screen.
    void MinimisedDuringAStore()
    {
        QFETCH(bool, progressWindow);
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        cab.Exec("update folder set compress=1 where id=1");
        form.LoadTree();
        QVERIFY(form.SelectFolderByID(1));
        const std::string small = cab.Source("a-note.txt", "a small note", "adding");
        const std::string large = WriteLargeFile(cab.Source("b-scan.bin", "", "adding"));

        RealWindows ui;
        QWidget& progress = ui.MakeProgressWindow();
        XView x;
        const Window main = form.winId();
        QVERIFY(QTest::qWaitFor([&] { return x.Framed(main); }, 10000));
        {
            MinimiseWhileCompressing minimise(progress, progressWindow ? progress.winId() : main);
            WhileShown<TAddMultipleFilesForm>([](TAddMultipleFilesForm& d) { ClickButton(d, "BitBtn1"); });
            form.FormDropFiles({small, large});
            QVERIFY2(minimise.Minimised, "the window manager did not minimise the window");
            if (progressWindow)
                QVERIFY2(minimise.ProgressBackWhileWorking, "the progress window stayed minimised while it worked");
        }
        QCOMPARE(Number("select count(*) from document"), 2);
        QVERIFY(!progress.isVisible());
        QVERIFY2(QTest::qWaitFor([&] { return x.State(main) == kNormalState && x.Framed(main); }, 10000),
                 "the main window was left minimised");
        QVERIFY(!form.isMinimized());
    }

private:
    std::unique_ptr<WindowsOnScreen> onScreen_;
};

BORVIK_FRONTEND_SUITE(WindowManagerTest);

#include "WindowManagerTest.moc"
