#pragma once

namespace borvik {

// Removes what writes cut off by a kill or a power loss left behind:
// - storing temporaries (exactly "borvik_enctmp_" or "borvik_ziptmp_", a
//   number and ".tmp") in the system temporary directory;
// - the safe writer's fresh files (exactly ".borvik-new-" and six letters or
//   digits) in the cabinet directory, each of its folder directories and the
//   watch directory, and in the settings directory.
// Only plain files of this user that were last changed before this run began
// go, so that a second copy of the program writing at this moment is never
// disturbed, and never a file that a WATCHLIST row names. A database error
// reaches the caller. A body or version file that no row names is left alone: the next
// write of that name replaces it, and a database restored from an older copy
// may still need it.
void RemoveInterruptedTemporaries();

}  // namespace borvik
