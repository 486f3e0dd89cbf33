// Preloaded (LD_PRELOAD) into a program under test: makes the flush (fsync)
// of one directory fail with EIO, the way a failing disk or a network share
// that lost its server makes it fail. The directory is named, at the moment
// of the flush, by
//
//   BORVIK_FAIL_SYNC_OF_DIRECTORY     unset or empty: every flush is the system's own
//
// Every other flush, of a file or of another directory, is the system's own.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

// Tells a test that the library is there.
extern "C" __attribute__((visibility("default"))) const int borvik_fail_directory_sync_preloaded = 1;

namespace {

bool IsFailingDirectory(int fd)
{
    const char* failing = std::getenv("BORVIK_FAIL_SYNC_OF_DIRECTORY");
    if (!failing || !*failing)
        return false;
    struct stat flushed {};
    struct stat named {};
    return ::fstat(fd, &flushed) == 0 && S_ISDIR(flushed.st_mode) && ::stat(failing, &named) == 0 &&
           flushed.st_dev == named.st_dev && flushed.st_ino == named.st_ino;
}

}  // namespace

extern "C" int fsync(int fd)
{
    if (IsFailingDirectory(fd)) {
        errno = EIO;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd);
}
