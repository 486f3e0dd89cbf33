#include "SafeFile.h"

#include "FileUtils.h"
#include "Stream.h"
#include "WorkPulse.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace borvik {

namespace {

std::string DirectoryOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file a write through `path` reaches: links followed one by one, so that
// a dangling link names the file that writing through it would create.
// Answers an empty text for a loop of links.
std::string ThroughLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
        if (length <= 0)
            return std::string();
        std::string next(buffer.data(), static_cast<std::size_t>(length));
        path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    return std::string();
}

// The process's umask, read without changing it for other threads.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    const mode_t mask = ::umask(0022);
    ::umask(mask);
    return mask;
}

// The name's last part is longer than the directory's file system allows.
bool NameTooLong(const std::string& path)
{
    const long most = ::pathconf(DirectoryOf(path).c_str(), _PC_NAME_MAX);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t length = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return most > 0 && length > static_cast<std::size_t>(most);
}

// What the box shows rather than a write error that would hide the reason.
StreamError NameTooLongError(const std::string& target)
{
    return StreamError("Unable to create file \"" + target + "\": the name is too long for the file system");
}

}  // namespace

SafeFileWriter::SafeFileWriter(std::string target, SafeWriteTarget kind)
    : target_(std::move(target)), replaced_(kind == SafeWriteTarget::UserChosen ? ThroughLinks(target_) : target_)
{
    if (replaced_.empty())
        throw StreamError("Unable to create file \"" + target_ + "\"");
    // Found before anything is written: the rename at the end would fail.
    if (NameTooLong(replaced_))
        throw NameTooLongError(target_);
    // A short name, so that a target whose own name is as long as names may be still gets one.
    std::string pattern = DirectoryOf(replaced_) + "/" + kSafeWriteMarker + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());  // created 0600, exclusively
    if (fd_ < 0 && errno == ENAMETOOLONG)
        throw NameTooLongError(target_);
    if (fd_ < 0)
        throw StreamError("Unable to create file \"" + target_ + "\"", errno);
    fresh_ = name.data();

    struct stat existing {};
    if (::stat(replaced_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777);
    else if (kind == SafeWriteTarget::UserChosen)
        ::fchmod(fd_, 0666 & ~CurrentUmask());
}

SafeFileWriter::~SafeFileWriter()
{
    if (!committed_)
        Fail();
}

void SafeFileWriter::Fail()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!fresh_.empty()) {
        ::unlink(fresh_.c_str());
        fresh_.clear();
    }
}

void SafeFileWriter::Write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        ssize_t put = ::write(fd_, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : 0;
            Fail();
            throw StreamError("Unable to write to file \"" + target_ + "\"", error);
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    WorkPulse();
}

void SafeFileWriter::Commit()
{
    if (fd_ < 0)
        throw StreamError("Unable to write to file \"" + target_ + "\"");
    int error = 0;
    if (::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(fresh_.c_str(), replaced_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Fail();
        if (error == ENAMETOOLONG)
            throw NameTooLongError(target_);
        throw StreamError("Unable to write to file \"" + target_ + "\"", error);
    }
    fresh_.clear();
    committed_ = true;
    // Best effort: some file systems refuse fsync on directories.
    (void)FlushDirectory(DirectoryOf(replaced_));
}

void ReplaceFileContent(const std::string& target, const void* data, std::size_t count, SafeWriteTarget kind)
{
    SafeFileWriter writer(target, kind);
    writer.Write(data, count);
    writer.Commit();
}

}  // namespace borvik
