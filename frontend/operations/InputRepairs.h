#pragma once

#include <QEvent>

class QObject;

namespace borvik {

// Input the program drops (the fence during an operation, a box the user
// cannot have read yet) can leave things half done: a control held down
// before whose release never comes, a press whose moves would still select
// or drag, a double click whose first half nobody saw. The repairs mend them.
// Their own filter, installed when the program starts, does what needs no
// dropping party:
// - the moves and the release of a press that was dropped reach nobody, so
//   no selection, drag or rubber band follows from them, also after the
//   operation;
// - a double click whose first press was dropped is handed on as the single
//   press it is;
// - a control held down when a dialog comes up comes up: the window system
//   hands its release to nobody then.
void InstallInputRepairs();

// Mends what dropping `event` on its way to `receiver` would leave half done.
// Whoever drops user input calls it for each event dropped.
void MendDropped(QObject* receiver, QEvent* event);

// Whether `event` is one the repairs send themselves (a control let go of
// far outside itself): no filter of the program's drops it.
[[nodiscard]] bool IsRepairEvent(const QEvent* event);

}  // namespace borvik
