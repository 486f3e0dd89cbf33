#include "DirectoryLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace borvik {

DirectoryLock::DirectoryLock(const std::string& directory)
{
    // Close-on-exec: an application started to show a document would otherwise
    // carry the lock on past this program's end.
    fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        reason_ = std::strerror(errno);
        return;
    }
    int result = 0;
    do
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        outcome_ = Outcome::Held;
        return;
    }
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
        outcome_ = Outcome::HeldElsewhere;
        return;
    }
    reason_ = std::strerror(error);
}

DirectoryLock::~DirectoryLock()
{
    Release();
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outcome_(std::exchange(other.outcome_, Outcome::Unavailable)),
      reason_(std::move(other.reason_))
{
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        outcome_ = std::exchange(other.outcome_, Outcome::Unavailable);
        reason_ = std::move(other.reason_);
    }
    return *this;
}

void DirectoryLock::Release() noexcept
{
    // Closing the only descriptor of the open file drops the lock.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace borvik
