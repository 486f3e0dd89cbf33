#include "frontend/mainwindow/MainForm.h"
#include "frontend/operations/HandlerGuard.h"
#include "frontend/operations/InputTracker.h"
#include "frontend/operations/OperationFence.h"
#include "frontend/operations/UnaskedBox.h"
#include "frontend/watch/SaveOrDiscardForm.h"
#include "store/Messages.h"
#include "store/WatchPoll.h"
#include "store/WatchReview.h"

#include <QTimer>

#include <memory>

// The poll of the watched files on every tick, and the review of the files
// still watched when the program last ended.

namespace borvik {

namespace {

// Switches the timer back on however the review ends.
class TimerOnAtEnd {
public:
    explicit TimerOnAtEnd(QTimer& timer) : timer_(timer) {}
    ~TimerOnAtEnd() { timer_.start(); }
    TimerOnAtEnd(const TimerOnAtEnd&) = delete;
    TimerOnAtEnd& operator=(const TimerOnAtEnd&) = delete;

private:
    QTimer& timer_;
};

}  // namespace

void TMainForm::CheckChangedFiles()
{
    if (!WatchList || WatchList->Count() == 0)
        return;
    // Never inside another operation: the poll runs at a later tick.
    if (OperationRunning())
        return;
    const std::shared_ptr<TWatchList> list = WatchList;
    // A tick that finds no change is no operation: it shuts no window out and
    // takes in no input, so nothing the user gives meanwhile is lost.
    if (!list->NextChanged(0))
        return;
    // The question would cut into a menu, a drag or a press under way: it is
    // asked at a later tick.
    if (InputUnderWay())
        return;
    // Off while the questions are open, so that no second poll starts inside this one.
    Timer1->stop();
    // The user did not ask for the question, nor for an error the poll meets.
    UnaskedBoxes unasked;
    bool checkInFailed = false;
    Guarded([&] {
        OperationFence operation;
        checkInFailed = !PollWatchList(*list, [this] { ReloadDocuments(); });
    });
    // A failed check-in has been reported; polling stays off until the next
    // review. Any other error (a database another program held too long) has
    // been reported by now as well, and watching goes on: the next edit is asked about.
    if (!checkInFailed)
        Timer1->start();
}

void TMainForm::CheckWatchedFiles()
{
    if (OperationRunning())
        return;
    Timer1->stop();
    TimerOnAtEnd timerOn(*Timer1);
    TSaveOrDiscardForm form;
    if (!form.HasRows() || form.exec() != QDialog::Accepted)
        return;
    const std::shared_ptr<TWatchList> list = WatchList;
    if (!list)
        return;
    RefusedUpdates refused;
    {
        OperationFence operation;
        refused = ApplyWatchedRows(form.Rows(), *list);
    }
    // Told before the reload, which may meet the same busy database and would
    // then hide which files were left alone behind its own error.
    if (!refused.Empty())
        ShowError("Aaargh!", FailedReviewMessage(refused));
    ReloadDocuments();
}

}  // namespace borvik
