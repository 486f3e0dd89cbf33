#pragma once

// The main window's watch list: the in-memory list of opened files and their
// WATCHLIST rows, decided without a window in the store.
#include "store/WatchList.h"
