#pragma once

#include <sys/stat.h>

namespace borvik::test {

// Sets the process's umask for the life of the object, so a test can tell the
// user's usual mode from the program's private one.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

}  // namespace borvik::test
