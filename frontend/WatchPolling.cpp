#include "frontend/MainForm.h"

#include <QTimer>

// The watch list's poll and the review of left-over working copies. Until they
// are built, a tick does nothing and there is nothing to review.

namespace borvik {

void TMainForm::CheckChangedFiles()
{
}

void TMainForm::CheckWatchedFiles()
{
    Timer1->stop();
    Timer1->start();
}

}  // namespace borvik
