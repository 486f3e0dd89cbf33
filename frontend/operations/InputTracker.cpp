#include "frontend/operations/InputTracker.h"
#include "frontend/operations/ProgramFilter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace borvik {

namespace {

// How long the user has not typed before typing counts as paused: longer
// than the gaps between a typist's keys and words.
constexpr qint64 kTypingPauseMs = 1000;

// Since the last key typed into a window of the program's.
QElapsedTimer& SinceLastKey()
{
    static QElapsedTimer since;
    return since;
}

// Sees every key, also one that is dropped afterwards: the user was typing
// all the same.
class TrackerFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType())
            SinceLastKey().start();
        return false;
    }
};

}  // namespace

void InstallInputTracker()
{
    InstallProgramFilterOnce<TrackerFilter>();
}

bool InputUnderWay()
{
    if (!qApp)
        return false;
    const QElapsedTimer& sinceLastKey = SinceLastKey();
    const bool typing = sinceLastKey.isValid() && sinceLastKey.elapsed() < kTypingPauseMs;
    return typing || QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton;
}

}  // namespace borvik
