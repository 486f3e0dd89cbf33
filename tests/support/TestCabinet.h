#pragma once

#include "store/SharedState.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/support/TempDir.h"

#include <string>

namespace borvik::test {

// A fresh cabinet for one test: a temporary data location with the database
// opened and its tables and seed folders made, the run's shared state pointing
// at it, and a scripted user interface installed. HOME and XDG_CONFIG_HOME point
// into the temporary directory, so nothing touches the real user's files.
class TestCabinet {
public:
    TestCabinet();
    ~TestCabinet();

    const std::string& DataLocation() const { return dir_.Path(); }
    SqliteConnection& Conn() { return Shared().Connection; }
    ScriptedUserInterface& Ui() { return ui_; }
    const TempDir& Dir() const { return dir_; }

    // Runs a statement and fails the test when it fails.
    void Exec(const std::string& sql);

    // Closes the database, as at the end of a run, keeping the paths and the
    // user interface; Connect opens it again.
    void Disconnect();
    void Connect();

private:
    TempDir dir_;
    ScopedEnv home_;
    ScopedEnv config_;
    ScriptedUserInterface ui_;
};

}  // namespace borvik::test
