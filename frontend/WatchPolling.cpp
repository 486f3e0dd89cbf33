#include "frontend/MainForm.h"
#include "frontend/OperationGate.h"
#include "frontend/SaveOrDiscardForm.h"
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
    // Off while the questions are open, so that no second poll starts inside this one.
    Timer1->stop();
    OperationScope operation;
    const std::shared_ptr<TWatchList> list = WatchList;
    // A failed check-in has been reported; polling stays off until the next review.
    if (!PollWatchList(*list, [this] { ReloadDocuments(); }))
        return;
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
        OperationScope operation;
        refused = ApplyWatchedRows(form.Rows(), *list);
        ReloadDocuments();
    }
    if (!refused.Empty())
        ShowError("Aaargh!", FailedReviewMessage(refused));
}

}  // namespace borvik
