#pragma once

#include "platform/Sqlite.h"
#include "store/ConfigFile.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace borvik {

class UserInterface;

// The run's shared state, held for the whole run and reached by every part of
// the store the way the rest of the program reaches the main window.
struct SharedState {
    // The one connection of the run; opened during start-up, never closed explicitly.
    SqliteConnection Connection {"SqliteConnection"};
    // The cabinet directory, always with a trailing "/".
    std::string FilesDir;
    // The full path of the cabinet database file.
    std::string DBName;
    // Created first thing at start-up and kept for the run.
    std::unique_ptr<TBorvikConfigFile> BorvikConfigFile;
    // True when "config.ini" did not exist at start.
    bool FIRST_TIME = false;
    // The user-interface seam; not owned.
    UserInterface* UI = nullptr;
    // When this run began: temporaries last changed before it were left by a
    // run that was cut off, never by one writing now.
    std::chrono::system_clock::time_point RunStarted = std::chrono::system_clock::now();
    // The pass phrases as read at their first use in this run (see PassPhrases.h).
    std::optional<std::string> DocumentPassPhrase;
    std::optional<std::string> StringPassPhrase;
};

// The one instance of the run.
SharedState& Shared();
// Throws the current instance away and starts a fresh one (tests, and nothing else).
void ResetSharedState();

// The installed user interface; raises std::logic_error when none is installed.
UserInterface& UI();

// The document pass phrase: set once per start, unchanged for the life of a cabinet.
extern std::string ENCRYPTION_KEY;

}  // namespace borvik
