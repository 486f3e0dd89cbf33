#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace borvik {

// Where a safely replaced file lies decides how its permissions and a link
// under its name are treated.
enum class SafeWriteTarget {
    // The cabinet's own files, the settings and working copies: a symbolic
    // link under the target's name is replaced by a regular file, and a new
    // file is readable by the user only (0600), whatever the umask.
    Private,
    // A place the user chose (restoring a document to its original path,
    // saving a copy under a chosen name): a symbolic link is written through,
    // so the real file gets the new content and the link stays, and a new
    // file gets the user's usual mode (0666 less the umask).
    UserChosen,
};

// Replaces a file the user cares about without ever leaving it half written:
// the new content goes to a fresh file beside the target (".borvik-new-"
// and six random characters, short enough for a target of any legal name),
// is flushed to the disk, and only then renamed over the target, whose
// permissions it keeps. If anything fails before Commit, the fresh file is
// removed and the target is untouched. Its errors carry the system's reason
// where there is one (StreamError::Reason).
class SafeFileWriter {
public:
    // Raises StreamError "Unable to create file \"<target>\"" when the fresh file cannot be made,
    // with ": the name is too long for the file system" added when that is why.
    explicit SafeFileWriter(std::string target, SafeWriteTarget kind = SafeWriteTarget::Private);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Raises StreamError "Unable to write to file \"<target>\"" on a short write (a full disk).
    void Write(const void* data, std::size_t count);
    // Flushes, renames over the target and flushes the directory.
    void Commit();

    // The name the caller gave, for messages.
    const std::string& Target() const { return target_; }

private:
    void Fail();

    std::string target_;
    std::string replaced_;  // the file that is renamed over: the target, or the real file behind its link
    std::string fresh_;
    int fd_ = -1;
    bool committed_ = false;
};

// The whole content in one call.
void ReplaceFileContent(const std::string& target, const void* data, std::size_t count,
                        SafeWriteTarget kind = SafeWriteTarget::Private);

// The marker in the name of every fresh file, so that a leftover of a killed
// run can be recognised and removed.
inline constexpr char kSafeWriteMarker[] = ".borvik-new-";

}  // namespace borvik
