#pragma once

class QApplication;

namespace borvik {

// Creates the main window (which runs the start-up), shows it and runs the
// event loop until the program ends. A start-up that stopped ends at once,
// without showing the window. Answers the program's exit status (ExitStatus.h).
int RunBorvik(QApplication& app);

}  // namespace borvik
