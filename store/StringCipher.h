#pragma once

#include <string>

namespace borvik {

// The enciphered form of a configuration value (keyed by the string pass phrase) and its reverse.
[[nodiscard]] std::string EncryptString(const std::string& Str);
[[nodiscard]] std::string DecryptString(const std::string& Str);

}  // namespace borvik
