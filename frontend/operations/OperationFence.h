#pragma once

#include <QObject>

#include <functional>

namespace borvik {

// One store operation at a time. A store operation lets waiting events run
// while it works (the windows are drawn that way) and while it asks its
// questions; a click, key or drop handled then would start a second
// operation inside the first one, and the two would take the same new id or
// check the same copy in twice. Input given meanwhile is not kept for later
// either: carried out after the operation, it would hit whatever the changed
// windows then show at that spot.
//
// A handler holds an OperationFence while its operation runs. A menu or other
// popup still open then closes, so that it holds neither the pointer nor the
// keyboard. The windows that were up when the fence went up take no input:
// presses, keys, the wheel, context menus, drags and drops aimed at them are
// dropped (and what that leaves half done is mended), and so is a request to
// close one of them (the window manager's: the window stays, and the user may
// close it again once the operation is over; the program's own takes the same
// road, so it comes after the fence). Windows that come up later (the
// operation's own questions and error boxes, the progress window) take input
// as usual, so the operation can still ask. Painting and timers go on: while
// the outermost fence stands, long file work lets waiting events run every
// tenth of a second, and the poll and the review ask OperationRunning() and
// wait for a later tick. Before the outermost fence comes down it takes in
// all the input the window system holds for the program by then, and drops
// it with the rest. Fences may nest: the innermost one decides which windows
// are shut out.
class OperationFence {
public:
    OperationFence();
    ~OperationFence();
    OperationFence(const OperationFence&) = delete;
    OperationFence& operator=(const OperationFence&) = delete;
};

// Puts the fence in place, after the repairs, which then see only the input
// that it lets through; the program does so as it starts, and the first fence
// otherwise.
void InstallOperationFence();

// Whether a store operation is under way.
[[nodiscard]] bool OperationRunning();

// Runs `work` at once when no operation is under way; otherwise once the last
// one has ended, from the event loop. Nothing runs when `context` is gone by then.
void WhenNoOperation(QObject* context, std::function<void()> work);

}  // namespace borvik
