#pragma once

namespace borvik {

// Keeps track of input under way, from the moment the program starts: the
// keys the user types into the program's windows.
void InstallInputTracker();

// Whether the user is in the middle of something that an operation begun now
// would cut into: a menu or other popup is open, a mouse button is held down
// (a drag, a scroll-bar arrow, a press on a control), or the user is typing
// (a key came less than a second ago; the next one would answer a question
// meant for the text box). Work that needs not start at once, such as the
// poll's question, waits for a later moment.
[[nodiscard]] bool InputUnderWay();

}  // namespace borvik
