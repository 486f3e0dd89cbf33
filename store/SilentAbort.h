#pragma once

#include <stdexcept>
#include <string>

namespace borvik {

// Unwinds the current action after the user has been told (or without telling).
// The handler guards of the front end discard it without a message.
class SilentAbort : public std::runtime_error {
public:
    explicit SilentAbort(const std::string& message = "Operation aborted") : std::runtime_error(message) {}
};

}  // namespace borvik
