#pragma once

#include <string>

namespace borvik {

// The two texts the start-up password switch holds, enciphered: ask at start, or not.
extern const char* const kStartupPasswordOnMarker;   // "Lumpa5842"
extern const char* const kStartupPasswordOffMarker;  // "Sprokel2695"

// The start-up password is kept as a salted PBKDF2-HMAC-SHA256 hash in one text:
//   "$pbkdf2-sha256$" <iterations> "$" <salt, hex> "$" <hash, hex>
// A stored value without this prefix is a password written by an older version
// and is compared as it stands, so existing configuration files keep working.
extern const char* const kStartupPasswordScheme;     // "$pbkdf2-sha256$"
constexpr int kStartupPasswordIterations = 200000;
constexpr int kStartupPasswordSaltBytes = 16;

// The stored form of a new start-up password, with a fresh random salt.
// Raises std::runtime_error when the random source or the hash fails.
[[nodiscard]] std::string HashStartupPassword(const std::string& password);
// The same with a given salt and count; for checks against known values.
[[nodiscard]] std::string HashStartupPassword(const std::string& password, const std::string& salt, int iterations);

// Whether the stored value is in the hashed form (by its prefix).
[[nodiscard]] bool IsHashedStartupPassword(const std::string& stored);

// Whether the stored value is a password some answer can match: a readable hash,
// or a non-empty value of an older version. Empty and damaged values are not.
[[nodiscard]] bool HasUsableStartupPassword(const std::string& stored);

// Whether the typed answer matches the stored start-up password. A hashed value
// that cannot be read (bad count, salt or hash) matches nothing.
[[nodiscard]] bool StartupPasswordMatches(const std::string& answer, const std::string& stored);

}  // namespace borvik
