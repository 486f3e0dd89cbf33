#include "SafeFile.h"

#include "Stream.h"

#include <cerrno>
#include <fcntl.h>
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

void SyncDirectory(const std::string& directory)
{
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // best effort: some file systems refuse fsync on directories
    ::close(fd);
}

}  // namespace

SafeFileWriter::SafeFileWriter(std::string target) : target_(std::move(target))
{
    std::string pattern = target_ + ".borvik-new-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());  // created 0600, exclusively
    if (fd_ < 0)
        throw StreamError("Unable to create file \"" + target_ + "\"");
    fresh_ = name.data();

    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777);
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
            Fail();
            throw StreamError("Unable to write to file \"" + target_ + "\"");
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
}

void SafeFileWriter::Commit()
{
    if (fd_ < 0)
        throw StreamError("Unable to write to file \"" + target_ + "\"");
    bool flushed = ::fsync(fd_) == 0;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || ::rename(fresh_.c_str(), target_.c_str()) != 0) {
        Fail();
        throw StreamError("Unable to write to file \"" + target_ + "\"");
    }
    fresh_.clear();
    committed_ = true;
    SyncDirectory(DirectoryOf(target_));
}

void ReplaceFileContent(const std::string& target, const void* data, std::size_t count)
{
    SafeFileWriter writer(target);
    writer.Write(data, count);
    writer.Commit();
}

}  // namespace borvik
