#pragma once

// How much memory a piece of work takes, measured where nothing else of the
// test weighs on it: in a process of its own, from the kernel's high-water
// mark of its resident memory, whichever allocator the work uses.

#include <cstdint>
#include <functional>
#include <string>

namespace borvik::test {

struct MeasuredRun {
    bool reported = false;       // the process ran the work to its end and said so
    std::int64_t peakRise = -1;  // bytes above what it held when the work began
    std::string answer;          // what the work answered
};

// Runs `work` in a forked process. Close what must not be shared across a
// fork (a database connection) before, and open it again in `work`.
MeasuredRun RunMeasuringPeakMemory(const std::function<std::string()>& work);

}  // namespace borvik::test
