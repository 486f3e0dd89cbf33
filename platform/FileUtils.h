#pragma once

#include "SafeFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace borvik {

// Seconds since 1970-01-01 00:00 UTC.
using UnixSeconds = std::int64_t;

// What a missing file reads as: one second before 1970-01-01 00:00 UTC.
constexpr UnixSeconds kMissingFileTime = -1;

bool FileExists(const std::string& path);       // anything but a directory
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);       // a file or a directory
// Creates the directory and every missing parent; answers whether it exists afterwards.
bool ForceDirectories(const std::string& path);
// Makes an existing directory of ours readable by its owner only; answers whether it is.
bool MakeDirectoryPrivate(const std::string& path);
// Answers whether the file is gone afterwards.
bool DeleteFileIfExists(const std::string& path);
// Removes an empty directory; answers false when it is not empty or cannot be removed.
bool RemoveEmptyDirectory(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
// Whether both paths name one and the same file or directory (the same device
// and inode, links followed); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);
// Flushes a directory's entries to the disk, so that a file or directory just
// created or renamed in it survives a power loss. Answers false when it could
// not, and puts the system's error number into `error` when one is given.
bool FlushDirectory(const std::string& path, int* error = nullptr);
// Raises StreamError when the file cannot be read.
std::uint64_t FileSize(const std::string& path);

// Modification time to the second; kMissingFileTime when the file does not exist.
UnixSeconds FileModificationTime(const std::string& path);
bool SetFileModificationTime(const std::string& path, UnixSeconds time);

// Copies source over target. The target is replaced only once the whole copy is
// on the disk, and gets the time of the copy as its modification time. Raises
// StreamError "Unable to open file \"source\"", "Unable to create file \"target\""
// or "Unable to write to file \"target\"". `kind` says how a link at the
// target and a new file's permissions are treated (see SafeFile.h).
// A source that is not a regular file is refused before anything is written
// (FileStream::Mode::OpenSource), and one that changed while it was read leaves
// the target as it was. `beforeReplacing`, when given, runs once the source is
// read, before the check that it is unchanged and the replacing of the target;
// what it raises leaves the target as it was too.
void CopyFileTo(const std::string& source, const std::string& target,
                SafeWriteTarget kind = SafeWriteTarget::Private,
                const std::function<void()>& beforeReplacing = {});

// The first non-empty one of TEMP, TMP and TMPDIR, else /tmp/; always ends in "/".
std::string SystemTempDir();

// Names (not paths) of the plain files in directory whose names match mask
// ('*' and '?'), without regard to letter case; sorted.
std::vector<std::string> ListFilesByMask(const std::string& directory, const std::string& mask);

// Adds a "/" when the path does not end in one.
std::string WithTrailingSlash(std::string path);
// The name after the last "/".
std::string FileNameOf(const std::string& path);
// The extension of the name with its leading dot, or "" when the name has none.
std::string ExtensionOf(const std::string& path);
// The path made absolute against the working directory (no link resolution).
std::string AbsolutePath(const std::string& path);
// The file's real path (links, ".", ".." and doubled slashes resolved);
// nothing when it cannot be resolved.
std::optional<std::string> RealPath(const std::string& path);

}  // namespace borvik
