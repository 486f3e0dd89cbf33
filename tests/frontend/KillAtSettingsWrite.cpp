// Preloaded (LD_PRELOAD) into a program under test: kills it with SIGKILL just
// before its Nth rename onto a file named "config.ini", the moment at which the
// safe writer puts a complete new settings file in place. What is on the disk
// then is what a crash, a logout or a power cut at that moment leaves.
// N is BORVIK_KILL_AT_SETTINGS_WRITE (1 for the first write); without it,
// nothing is killed.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

bool NamesSettingsFile(const char* path)
{
    static const char kName[] = "/config.ini";
    const std::size_t length = path ? std::strlen(path) : 0;
    return length >= sizeof kName - 1 && std::strcmp(path + length - (sizeof kName - 1), kName) == 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    static int writes = 0;
    if (NamesSettingsFile(to)) {
        ++writes;
        const char* killAt = std::getenv("BORVIK_KILL_AT_SETTINGS_WRITE");
        if (killAt && std::atoi(killAt) == writes) {
            std::fprintf(stderr, "killed before settings write %d\n", writes);
            std::fflush(stderr);
            std::raise(SIGKILL);
        }
    }
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(from, to);
}
