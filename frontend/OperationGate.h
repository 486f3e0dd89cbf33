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
// A handler holds an OperationScope while its operation runs. A menu or other
// popup still open then closes, so that it holds neither the pointer nor the
// keyboard. The windows that were up when the scope began take no input:
// presses, keys, the wheel, context menus, drags and drops aimed at them are
// dropped, and so is a request to close one of them (the window manager's:
// the window stays, and the user may close it again once the operation is
// over; the program's own takes the same road, so it comes after the scope).
// A control pressed before the operation whose release is dropped comes up
// without acting, as if the pointer had left it first, and a drag whose drop
// is dropped leaves its target as it left it before the drag came. Windows
// that come up later (the operation's own questions and error boxes, the
// progress window) take input as usual, so the operation can still ask.
// Painting and timers go on: while the outermost scope lives, long file work
// lets waiting events run every tenth of a second, and the poll and the
// review ask OperationRunning() and wait for a later tick. Before the
// outermost scope ends it takes in all the input the window system holds for
// the program by then, and drops it with the rest. A click whose press was
// dropped is never the first half of a double click: the next one is a
// single click. Scopes may nest: the innermost one decides which windows are
// shut out.
class OperationScope {
public:
    OperationScope();
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
};

// Whether a store operation is under way.
[[nodiscard]] bool OperationRunning();

// Whether the user is in the middle of something that an operation begun now
// would cut into: a menu or other popup is open, a mouse button is held down
// (a drag, a scroll-bar arrow, a press on a control), or the user is typing
// (a key came less than a second ago; the next one would answer a question
// meant for the text box). Work that needs not start at once, such as the
// poll's question, waits for a later moment.
[[nodiscard]] bool InputUnderWay();

// Runs `work` at once when no operation is under way; otherwise once the last
// one has ended, from the event loop. Nothing runs when `context` is gone by then.
void WhenNoOperation(QObject* context, std::function<void()> work);

}  // namespace borvik
