#pragma once

#include <string>

namespace borvik {

// Whether the typed answer matches the stored start-up password.
[[nodiscard]] bool StartupPasswordMatches(const std::string& answer, const std::string& stored);

}  // namespace borvik
