#include "frontend/operations/UnaskedBox.h"

#include "frontend/operations/InputRepairs.h"
#include "frontend/operations/OperationFence.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <chrono>

namespace borvik {

namespace {

// Long enough to see the box come up and read what it asks; browsers guard
// their install prompts for as long.
constexpr std::chrono::milliseconds kReadingTime {1000};

int& UnaskedDepth()
{
    static int depth = 0;
    return depth;
}

// Input that could answer the box.
bool IsAnswerInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Input that shows the user busy with something else: the wait starts again.
bool IsPress(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

bool InBox(const QObject* receiver, const QWidget& box)
{
    return receiver->isWidgetType() && static_cast<const QWidget*>(receiver)->window() == &box;
}

// Keeps a box from taking an answer until the user can have read it.
class AnswerGuard : public QObject {
public:
    explicit AnswerGuard(QMessageBox& box) : box_(box)
    {
        wait_.setSingleShot(true);
        wait_.setInterval(kReadingTime);
        connect(&wait_, &QTimer::timeout, this, [this] { Ready(); });
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState now) {
            // The user came back to the program: to the box, which shuts out the rest.
            if (now == Qt::ApplicationActive && box_.isVisible() && !box_.isActiveWindow())
                box_.activateWindow();
        });
        qApp->installEventFilter(this);
        Wait();
    }
    ~AnswerGuard() override { qApp->removeEventFilter(this); }
    AnswerGuard(const AnswerGuard&) = delete;
    AnswerGuard& operator=(const AnswerGuard&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (IsRepairEvent(event))
            return false;
        if (receiver == &box_ && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)) {
            Wait();
            return false;
        }
        if (event->type() == QEvent::Expose && !exposed_ && receiver == box_.windowHandle() &&
            box_.windowHandle()->isExposed()) {
            // On the screen only now.
            exposed_ = true;
            Wait();
            return false;
        }
        if (!wait_.isActive() || !IsAnswerInput(event->type()) || !InBox(receiver, box_))
            return false;
        if (IsPress(event->type()))
            Wait();
        MendDropped(receiver, event);
        return true;
    }

private:
    void Wait()
    {
        for (QAbstractButton* button : box_.buttons())
            button->setEnabled(false);
        wait_.start();
    }

    void Ready()
    {
        for (QAbstractButton* button : box_.buttons())
            button->setEnabled(true);
        // Disabled, the buttons lost the focus, and Return its button.
        QPushButton* preferred = box_.defaultButton();
        if (!preferred && !box_.buttons().isEmpty())
            preferred = qobject_cast<QPushButton*>(box_.buttons().first());
        if (preferred) {
            preferred->setDefault(true);
            preferred->setFocus(Qt::OtherFocusReason);
        }
    }

    QMessageBox& box_;
    QTimer wait_;
    bool exposed_ = false;
};

}  // namespace

UnaskedBoxes::UnaskedBoxes()
{
    ++UnaskedDepth();
}

UnaskedBoxes::~UnaskedBoxes()
{
    --UnaskedDepth();
}

bool BoxesComeUnasked()
{
    return UnaskedDepth() > 0;
}

QMessageBox::StandardButton RunUnaskedBox(QMessageBox& box)
{
    // The rest of the program is shut out as a modal box would shut it out.
    // The box itself is no modal window: the window system would hand it the
    // keyboard, from whatever window of whatever program the user types into.
    OperationFence fence;
    AnswerGuard guard(box);
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    const bool programActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, [&loop] { loop.quit(); });
    box.show();
    if (programActive)
        box.activateWindow();
    else
        QApplication::alert(&box);
    if (box.isVisible())
        loop.exec(QEventLoop::DialogExec);
    box.hide();
    QAbstractButton* answered = box.clickedButton();
    const QMessageBox::StandardButton answer = answered ? box.standardButton(answered) : QMessageBox::NoButton;
    return answer != QMessageBox::NoButton ? answer : box.standardButton(box.escapeButton());
}

}  // namespace borvik
