#pragma once

#include <thread>

namespace borvik::test {

// Joins a thread however the test ends.
class Joined {
public:
    explicit Joined(std::thread thread) : thread_(std::move(thread)) {}
    ~Joined() { thread_.join(); }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

private:
    std::thread thread_;
};

}  // namespace borvik::test
