/*
 * MonotonicNow answers the test clock when one is set and steady_clock otherwise;
 * SetMonotonicClockForTesting swaps the stored function.
 */
#include "platform/MonotonicClock.h"

namespace borvik {

namespace {

std::function<MonotonicTime()>& TestClock()
{
    static std::function<MonotonicTime()> clock;
    return clock;
}

}  // namespace

MonotonicTime MonotonicNow()
{
    if (TestClock())
        return TestClock()();
    return std::chrono::steady_clock::now();
}

void SetMonotonicClockForTesting(std::function<MonotonicTime()> clock)
{
    TestClock() = std::move(clock);
}

}  // namespace borvik
