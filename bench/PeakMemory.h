#pragma once

// The process's resident memory, read from /proc: what a call really holds,
// whichever allocator (malloc, operator new, pages mapped directly) it uses.

#include <cstdint>
#include <fstream>
#include <string>

#include <malloc.h>

namespace borvik::bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
inline std::int64_t StatusBytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(wanted, 0) == 0)
            return std::stoll(line.substr(wanted.size())) * 1024;
    return -1;
}

// Starts a new high-water mark at the present resident size, after handing
// freed memory back, and answers that size.
inline std::int64_t RestartHighWaterMark()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS");
}

// How far the resident size rose above `before` since the last restart.
inline std::int64_t RiseSince(std::int64_t before)
{
    return StatusBytes("VmHWM") - before;
}

}  // namespace borvik::bench
