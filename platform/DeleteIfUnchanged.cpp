#include "DeleteIfUnchanged.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace borvik {

namespace {

// The directory part of the path with its "/", or nothing for a bare name.
std::string DirectoryPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The state of the name itself, a link not followed.
bool EntryState(const std::string& path, struct stat& info)
{
    return ::lstat(path.c_str(), &info) == 0;
}

// The same entry as before the move, but for its change time, which the move
// itself may set.
bool SameButForTheMove(const struct stat& moved, const struct stat& before)
{
    return moved.st_dev == before.st_dev && moved.st_ino == before.st_ino && moved.st_size == before.st_size &&
           moved.st_mtim.tv_sec == before.st_mtim.tv_sec && moved.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// Renames without ever replacing a file at `to`; false, with errno, when
// something is there or it cannot be done. A file system that cannot rename
// that way gets a second name and then loses the first, which is the moved
// file's private one, so nothing that lands meanwhile is touched.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    (void)::unlink(from.c_str());  // when it stays, the file has both names and is back under its own
    return true;
}

// A fresh directory of this user's alone beside the file, which nothing else
// writes into: a plain rename into it replaces nothing on any file system.
std::string MakePrivateDirectory(const std::string& path)
{
    std::string pattern = DirectoryPart(path) + ".borvik-deleting-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        return {};
    return std::string(buffer.data()) + "/";
}

// Brings the moved file back under its name, never replacing a file that has
// taken the name meanwhile; answers where it lies now.
std::string BringBack(const std::string& moved, const std::string& path, const std::string& privateDirectory)
{
    if (!RenameNoReplace(moved, path))
        return moved;  // kept under its private name, which the caller reports
    (void)::rmdir(privateDirectory.c_str());
    return path;
}

}  // namespace

DeletionOutcome DeleteIfUnchanged(const std::string& path, const FileState& expected,
                                  const std::function<void()>& checked)
{
    using Result = DeletionOutcome::Result;
    struct stat entry {};
    if (!EntryState(path, entry)) {
        const int error = errno;
        if (error == ENOENT)
            return {Result::Deleted, {}};
        return {Result::Failed, path, error};
    }
    // The file the name leads to, links followed, is the one that was stored.
    struct stat target = entry;
    if (S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &target) != 0)
        return {Result::Changed, path};
    if (FileStateFrom(target) != expected)
        return {Result::Changed, path};
    if (checked)
        checked();

    // Moved aside with a plain rename, which every file system can do: from
    // here on a save under the name makes a new file there, and the moved
    // one is looked at where nobody else writes.
    const std::string privateDirectory = MakePrivateDirectory(path);
    if (privateDirectory.empty())
        return {Result::Failed, path, errno};
    const std::string moved = privateDirectory + NamePart(path);
    if (::rename(path.c_str(), moved.c_str()) != 0) {
        const int error = errno;
        (void)::rmdir(privateDirectory.c_str());
        if (error == ENOENT)
            return {Result::Deleted, {}};
        return {Result::Failed, path, error};
    }
    struct stat now {};
    if (!EntryState(moved, now) || !SameButForTheMove(now, entry)) {
        // Saved or replaced between the look and the move: it goes back,
        // unless a newer file has taken the name since.
        return {Result::Changed, BringBack(moved, path, privateDirectory)};
    }
    if (::unlink(moved.c_str()) != 0) {
        const int error = errno;
        return {Result::Failed, BringBack(moved, path, privateDirectory), error};
    }
    (void)::rmdir(privateDirectory.c_str());
    return {Result::Deleted, {}};
}

}  // namespace borvik
