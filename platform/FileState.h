#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace borvik {

// What of a file's state tells that its content may have changed: which file
// it is, its size and its times to the nanosecond.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds
    bool operator==(const FileState& other) const;
    bool operator!=(const FileState& other) const { return !(*this == other); }
};

[[nodiscard]] FileState FileStateFrom(const struct stat& info);
// The state of the file under `path`, links followed; nothing when there is none.
[[nodiscard]] std::optional<FileState> FileStateOf(const std::string& path);

// The state as one text, "device:inode:size:modified:changed", for a database
// row, and back; nothing for a text that is not of that form.
[[nodiscard]] std::string FileStateText(const FileState& state);
[[nodiscard]] std::optional<FileState> FileStateFromText(const std::string& text);

}  // namespace borvik
