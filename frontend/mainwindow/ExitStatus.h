#pragma once

namespace borvik {

// The program's exit status, so that a script can tell a refused start from a
// run that was used and closed. README.md lists them for users.
enum class ExitStatus : int {
    Closed = 0,            // the program ran and its window was closed
    Failed = 1,            // an error ended the start-up: the database cannot be opened or set up,
                           // a new cabinet's location cannot be flushed to the disk, or anything unforeseen
    StoppedByUser = 2,     // the user ended it: disclaimer not accepted, set-up quit, no new cabinet wanted,
                           // start-up password not given
    AlreadyRunning = 3,    // another Borvik runs with these settings or with this cabinet
    SettingsUnusable = 4,  // no configuration home, the settings folder cannot be made, the settings file
                           // cannot be written (at the start, or at the close after a run), or a setting is corrupt
};

}  // namespace borvik
