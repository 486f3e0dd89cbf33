#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace borvik {

// Replaces a file the user cares about without ever leaving it half written:
// the new content goes to a fresh file beside the target, is flushed to the
// disk, and only then renamed over the target (whose permissions it keeps;
// a new file is readable by the user only). If anything fails before Commit,
// the fresh file is removed and the target is untouched.
class SafeFileWriter {
public:
    // Raises StreamError "Unable to create file \"<target>\"" when the fresh file cannot be made.
    explicit SafeFileWriter(std::string target);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Raises StreamError "Unable to write to file \"<target>\"" on a short write (a full disk).
    void Write(const void* data, std::size_t count);
    // Flushes, renames over the target and flushes the directory.
    void Commit();

    const std::string& Target() const { return target_; }

private:
    void Fail();

    std::string target_;
    std::string fresh_;
    int fd_ = -1;
    bool committed_ = false;
};

// The whole content in one call.
void ReplaceFileContent(const std::string& target, const void* data, std::size_t count);

}  // namespace borvik
