/*
 * Turns the main window's run, from start-up to the end of the event loop, into the exit status.
 */
#include "frontend/app/ProgramEntry.h"

#include "frontend/mainwindow/MainForm.h"

#include <QApplication>

#include <memory>

namespace borvik {

int RunBorvik(QApplication& app)
{
    auto form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->RunFormCreate();
    // A stopped start-up returns before the window shows.
    if (form->TerminateRequested())
        return static_cast<int>(form->ExitStatusOfRun());
    form->show();
    const int loop = app.exec();
    // A non-zero loop result wins over the recorded status.
    return loop != 0 ? loop : static_cast<int>(form->ExitStatusOfRun());
}

}  // namespace borvik
