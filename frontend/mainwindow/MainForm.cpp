#include "frontend/mainwindow/MainForm.h"

#include "frontend/operations/HandlerGuard.h"
#include "frontend/operations/InputRepairs.h"
#include "frontend/operations/InputTracker.h"
#include "frontend/operations/OperationFence.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

namespace borvik {

TMainForm* MainForm = nullptr;
bool CONTINUE = true;
bool USEPWD = false;

TMainForm::TMainForm()
{
    // One window per run: the flags of the run start afresh with it.
    CONTINUE = true;
    USEPWD = false;
    setObjectName("MainForm");
    setWindowTitle("Borvik");
    // In this order, since the last one put in place sees an event first:
    // the tracker sees every key, the repairs only what the fence lets through.
    InstallInputRepairs();
    InstallOperationFence();
    InstallInputTracker();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });

    BuildMenus();
    BuildActions();
    BuildLayout();
    WireActions();
}

TMainForm::~TMainForm()
{
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::RequestTerminate(ExitStatus why)
{
    // Start-up runs before the event loop does: the program entry sees the
    // request and ends without showing the window or entering the loop.
    CONTINUE = false;
    terminateRequested_ = true;
    exitStatus_ = why;
}

void TMainForm::RunFormCreate()
{
    if (!GuardedStartUp([this] { FormCreate(); }) || !CONTINUE) {
        // An error that escaped the start-up, unless a step has said why it ends.
        RequestTerminate(terminateRequested_ ? exitStatus_ : ExitStatus::Failed);
    }
}

void TMainForm::FormShow()
{
    if (CONTINUE)
        Timer1->start();
}

void TMainForm::FormActivate()
{
    setWindowTitle("Borvik");
}

bool TMainForm::FormCloseQuery()
{
    // No question at exit; but the shut-down never runs inside an operation
    // that has let events run: the window stays.
    return !OperationRunning();
}

void TMainForm::Timer1Timer()
{
    CheckChangedFiles();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the program's own show, not the window coming back from the task bar.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { FormActivate(); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    bool mayClose = true;
    Guarded([&] { mayClose = FormCloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    Guarded([this] { FormClose(); });
    event->accept();
}

}  // namespace borvik
