#pragma once

#include <chrono>
#include <functional>

namespace borvik {

// A clock that only moves forward, for waits: the system clock may be set
// back (by the user, or by a time server), and a wait measured on it would
// then last as much longer.
using MonotonicTime = std::chrono::steady_clock::time_point;

[[nodiscard]] MonotonicTime MonotonicNow();
// Tests move the clock themselves; an empty function restores the real one.
void SetMonotonicClockForTesting(std::function<MonotonicTime()> clock);

}  // namespace borvik
