#pragma once

namespace borvik {

// The in-memory list of opened working copies. The main window owns the one
// instance from the end of a successful start until it closes; the entries and
// the polling come with the watch list itself.
class TWatchList {
};

}  // namespace borvik
