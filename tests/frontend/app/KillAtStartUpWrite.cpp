// Preloaded (LD_PRELOAD) into a program under test: kills it with SIGKILL at a
// chosen write of its start-up. What is on the disk then is what a crash, a
// logout or a power cut at that moment leaves. Each variable names the Nth
// time (1 for the first); without any, nothing is killed.
//
//   BORVIK_KILL_AT_SETTINGS_WRITE     just before the Nth rename onto a file named
//                                     "config.ini": the safe writer's new settings
//                                     file is complete beside it
//   BORVIK_KILL_AFTER_SETTINGS_WRITE  just after that rename
//   BORVIK_KILL_AFTER_COMMIT          just after the Nth database commit: the
//                                     engine deletes a transaction's journal
//                                     ("-journal") when the transaction is done

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

bool EndsWith(const char* path, const char* tail)
{
    const std::size_t length = path ? std::strlen(path) : 0;
    const std::size_t tailLength = std::strlen(tail);
    return length >= tailLength && std::strcmp(path + length - tailLength, tail) == 0;
}

void KillAt(const char* variable, int count, const char* what)
{
    const char* killAt = std::getenv(variable);
    if (!killAt || std::atoi(killAt) != count)
        return;
    std::fprintf(stderr, "killed %s %d\n", what, count);
    std::fflush(stderr);
    std::raise(SIGKILL);
}

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    static int writes = 0;
    const bool settings = EndsWith(to, "/config.ini");
    if (settings)
        KillAt("BORVIK_KILL_AT_SETTINGS_WRITE", ++writes, "before settings write");
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int result = real(from, to);
    if (settings && result == 0)
        KillAt("BORVIK_KILL_AFTER_SETTINGS_WRITE", writes, "after settings write");
    return result;
}

extern "C" int unlink(const char* path)
{
    static int commits = 0;
    static const auto real = Real<int (*)(const char*)>("unlink");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int result = real(path);
    if (result == 0 && EndsWith(path, "-journal"))
        KillAt("BORVIK_KILL_AFTER_COMMIT", ++commits, "after commit");
    return result;
}
