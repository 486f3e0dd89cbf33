/*
 * Thin wrappers over POSIX calls for testing, creating, removing, renaming and flushing files and
 * directories and for their times, plus helpers for path text. The existence tests go through
 * StatPath, so an empty path and any stat failure both read as absent. CopyFileTo streams the
 * source through a SafeFileWriter, so the target changes only at Commit, and callers can slot work
 * in just before that through beforeReplacing.
 */
#include "FileUtils.h"

#include "SafeFile.h"
#include "Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace borvik {

namespace {

bool StatPath(const std::string& path, struct stat& info)
{
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool FileExists(const std::string& path)
{
    struct stat info {};
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return StatPath(path, info);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    std::size_t start = 0;
    // Walks each prefix that ends before a slash, and then the whole path: "a/b" tries "a" and
    // then "a/b". A leading "/" gives an empty first prefix, which is skipped, and `<=` lets the
    // last pass take the full path.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && !DirectoryExists(partial))
            ::mkdir(partial.c_str(), 0700);
        start = slash + 1;
    }
    return DirectoryExists(path);
}

bool DeleteFileIfExists(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return true;
    // A file that was already absent also counts as gone.
    return errno == ENOENT;
}

bool RemoveEmptyDirectory(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return StatPath(a, first) && StatPath(b, second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool MakeDirectoryPrivate(const std::string& path)
{
    return DirectoryExists(path) && ::chmod(path.c_str(), 0700) == 0;
}

bool FlushDirectory(const std::string& path, int* error)
{
    int failure = 0;
    // O_DIRECTORY makes opening a non-directory fail, and O_CLOEXEC keeps the descriptor from
    // programs this process starts.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failure = errno;
    } else {
        if (::fsync(fd) != 0)
            failure = errno;
        ::close(fd);
    }
    // failure stays 0 on success, so `error` is cleared then too.
    if (error)
        *error = failure;
    return failure == 0;
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat info {};
    if (!StatPath(path, info))
        throw StreamError("Unable to open file \"" + path + "\"");
    return static_cast<std::uint64_t>(info.st_size);
}

UnixSeconds FileModificationTime(const std::string& path)
{
    struct stat info {};
    if (!StatPath(path, info))
        return kMissingFileTime;
    return static_cast<UnixSeconds>(info.st_mtime);
}

bool SetFileModificationTime(const std::string& path, UnixSeconds time)
{
    struct timespec times[2];
    // Access and modification times both get the whole second, with nanoseconds zeroed.
    times[0].tv_sec = static_cast<time_t>(time);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void CopyFileTo(const std::string& source, const std::string& target, SafeWriteTarget kind,
                const std::function<void()>& beforeReplacing)
{
    FileStream in(source, FileStream::Mode::OpenSource);
    SafeFileWriter writer(target, kind);
    // Copies in 1 MiB pieces; a read error is reported under the source's name rather than with
    // the stream's own text.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        std::size_t got = 0;
        try {
            got = in.Read(buffer.data(), buffer.size());
        } catch (const StreamError&) {
            throw StreamError("Unable to open file \"" + source + "\"");
        }
        if (got == 0)
            break;
        writer.Write(buffer.data(), got);
    }
    if (beforeReplacing)
        beforeReplacing();
    in.RequireUnchanged();  // last, so that nothing of the source is looked at after it
    // Commit is what replaces the target; a throw before it leaves the writer's destructor to
    // remove the temporary file.
    writer.Commit();
}

std::string SystemTempDir()
{
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return WithTrailingSlash(value);
    }
    return "/tmp/";
}

std::vector<std::string> ListFilesByMask(const std::string& directory, const std::string& mask)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir)
        return names;
    std::string base = WithTrailingSlash(directory);
    while (dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // FNM_CASEFOLD makes the match ignore letter case, so "*.TXT" matches "a.txt".
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        struct stat info {};
        // lstat does not follow links, so a link to a plain file is left out, as are directories
        // and devices.
        if (::lstat((base + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string FileNameOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path)
{
    std::string name = FileNameOf(path);
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return "";
    // The dot is kept: "a/b.tar.gz" gives ".gz", and ".profile" gives ".profile".
    return name.substr(dot);
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    // getcwd with a null buffer allocates the text, which std::free releases; when it fails, the
    // path is taken against "/".
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
    std::string base = cwd ? cwd.get() : "/";
    return WithTrailingSlash(base) + path;
}

std::optional<std::string> RealPath(const std::string& path)
{
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

}  // namespace borvik
