/*
 * Builds a FileState from stat data, fetches one for a path, compares two field by field, and
 * turns a state into colon-separated text and back. FileStateFromText reads back every text that
 * FileStateText writes.
 */
#include "platform/FileState.h"

#include <sstream>
#include <sys/stat.h>

namespace borvik {

namespace {

std::int64_t Nanoseconds(const struct timespec& time)
{
    // Whole seconds are scaled to nanoseconds and the sub-second part is added; 2 s and 500 ns
    // give 2000000500.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

bool FileState::operator==(const FileState& other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed;
}

FileState FileStateFrom(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

std::optional<FileState> FileStateOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileStateFrom(info);
}

std::string FileStateText(const FileState& state)
{
    return std::to_string(state.device) + ":" + std::to_string(state.inode) + ":" + std::to_string(state.size) + ":" +
           std::to_string(state.modified) + ":" + std::to_string(state.changed);
}

std::optional<FileState> FileStateFromText(const std::string& text)
{
    std::istringstream in(text);
    FileState state;
    char a = 0, b = 0, c = 0, d = 0;
    // Each separator must be a colon and nothing may follow the last number, so "1:2:3:4:5x"
    // yields nothing.
    if (!(in >> state.device >> a >> state.inode >> b >> state.size >> c >> state.modified >> d >> state.changed) ||
        a != ':' || b != ':' || c != ':' || d != ':' || in.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return state;
}

}  // namespace borvik
