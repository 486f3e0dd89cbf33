#pragma once

#include "platform/FileUtils.h"
#include "store/DocumentFiles.h"

#include <cstdint>
#include <string>

namespace borvik::test {

// A working copy's time after the user saved an edit into it.
inline constexpr UnixSeconds kEdited = 1710000000;

// What the user gets back from document `id` now: its body written out to a
// working copy, read, and the copy deleted again.
inline std::string ReadBack(std::int32_t id)
{
    const std::string copy = GetTempFile(id, 0);
    const std::string content = ReadTextFile(copy);
    (void)DeleteFileIfExists(copy);
    return content;
}

}  // namespace borvik::test
