#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace borvik::test {

// Runs the process under a time zone from the system's zone data (such as
// "Europe/Berlin") for the life of the object, as a program started with TZ
// set would; Switch moves to another, as a restart under another TZ would.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        Switch(zone);
    }
    ~ScopedTimeZone()
    {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    void Switch(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        // The local-time conversions read TZ again only when told to.
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

}  // namespace borvik::test
