#include "DeleteIfUnchanged.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace borvik {

namespace {

// The directory part of the path with its "/", or nothing for a bare name.
std::string DirectoryPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The moved file's state, but for its change time, which the move itself sets.
bool SameButForTheMove(const FileState& moved, const FileState& expected)
{
    return moved.device == expected.device && moved.inode == expected.inode && moved.size == expected.size &&
           moved.modified == expected.modified;
}

// Renames without ever replacing a file at `to`; false, with errno, when
// something is there or the rename fails. A file system that cannot rename
// that way gets a second link and the first one removed instead.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    (void)::unlink(from.c_str());
    return true;
}

// Whether a failed rename or link says the file system cannot do it, rather
// than that this file may not be moved.
bool CannotMoveThatWay(int error)
{
    return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

// Moves the file to a fresh hidden name beside it; answers that name, or
// nothing with errno set.
std::string MoveAside(const std::string& path)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = DirectoryPart(path) + ".borvik-deleting-";
        for (int i = 0; i < 8; ++i)
            aside += kLetters[pick(device)];
        if (RenameNoReplace(path, aside))
            return aside;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace

DeletionOutcome DeleteIfUnchanged(const std::string& path, const FileState& expected,
                                  const std::function<void()>& checked)
{
    using Result = DeletionOutcome::Result;
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0)
        return {errno == ENOENT ? Result::Deleted : Result::Failed, errno == ENOENT ? "" : path};
    if (FileStateFrom(now) != expected)
        return {Result::Changed, path};
    if (checked)
        checked();

    const std::string aside = MoveAside(path);
    if (aside.empty()) {
        if (errno == ENOENT)
            return {Result::Deleted, {}};
        if (!CannotMoveThatWay(errno))
            return {Result::Failed, path};
        // A file system that can neither rename without replacing nor link:
        // the file was found as it was stored just now.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT)
            return {Result::Deleted, {}};
        return {Result::Failed, path};
    }
    struct stat moved {};
    if (::stat(aside.c_str(), &moved) == 0 && SameButForTheMove(FileStateFrom(moved), expected)) {
        if (::unlink(aside.c_str()) == 0)
            return {Result::Deleted, {}};
        return {Result::Failed, RenameNoReplace(aside, path) ? path : aside};
    }
    // Saved or replaced between the look and the move: it goes back, unless
    // a newer file has taken the name since.
    if (RenameNoReplace(aside, path))
        return {Result::Changed, path};
    return {Result::Changed, aside};
}

}  // namespace borvik
