/*
 * Keeps the start-up password as a salted PBKDF2-HMAC-SHA256 text and checks typed answers against
 * it, with OpenSSL doing the derivation, the random salt and the comparison. HashStartupPassword
 * writes the text from a count, a hex salt and a hex hash. ParseStored reads it back under the
 * same bounds on count, salt length and hash length, so a value written here parses.
 * StartupPasswordMatches and HasUsableStartupPassword tell the hashed form from a plain one by its
 * prefix.
 */
#include "store/PasswordCheck.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace borvik {

const char* const kStartupPasswordScheme = "$pbkdf2-sha256$";
const char* const kStartupPasswordOnMarker = "Lumpa5842";
const char* const kStartupPasswordOffMarker = "Sprokel2695";

namespace {

constexpr std::size_t kHashBytes = 32;
// Bounds for reading a stored value: a count far beyond what we ever write
// would only stall the start.
constexpr long kMaxIterations = 10000000;
constexpr std::size_t kMaxSaltBytes = 1024;

// Lower-case, two digits per byte, high half first: a byte 0xA7 gives "a7".
std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An odd length or any non-hex character gives nullopt; both letter cases are accepted, so "A7"
// and "a7" give the same byte.
std::optional<std::string> FromHex(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// At most nine digits, so the value cannot overflow even a 32-bit long before the range check.
// Leading zeros pass ("0200000" gives 200000), while "0", a sign or a blank is rejected.
std::optional<long> ParseCount(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxIterations)
        return std::nullopt;
    return value;
}

std::string Derive(const std::string& password, const std::string& salt, int iterations)
{
    std::string hash(kHashBytes, '\0');
    // The output length is fixed at 32 bytes; any answer from OpenSSL other than 1 becomes an
    // exception instead of an all-zero hash.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(hash.size()),
                          reinterpret_cast<unsigned char*>(hash.data())) != 1)
        throw std::runtime_error("Unable to compute the password hash");
    return hash;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    // Lengths are compared first because CRYPTO_memcmp reads a.size() bytes of both; for equal
    // lengths it takes the same time wherever the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

struct StoredHash {
    int iterations = 0;
    std::string salt;
    std::string hash;
};

std::optional<StoredHash> ParseStored(const std::string& stored)
{
    // Callers test the prefix first, so rest begins right after it. The rest splits at its first
    // two '$' into count, salt and hash, so a third '$' lands in the hash text and FromHex rejects
    // it.
    std::string rest = stored.substr(std::string(kStartupPasswordScheme).size());
    auto first = rest.find('$');
    if (first == std::string::npos)
        return std::nullopt;
    auto second = rest.find('$', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    std::optional<long> count = ParseCount(rest.substr(0, first));
    std::optional<std::string> salt = FromHex(rest.substr(first + 1, second - first - 1));
    std::optional<std::string> hash = FromHex(rest.substr(second + 1));
    if (!count || !salt || !hash || salt->empty() || salt->size() > kMaxSaltBytes || hash->size() != kHashBytes)
        return std::nullopt;
    return StoredHash {static_cast<int>(*count), *salt, *hash};
}

}  // namespace

std::string HashStartupPassword(const std::string& password, const std::string& salt, int iterations)
{
    // These are the bounds ParseStored applies, so every text made here reads back. With 200000
    // iterations and salt bytes 0x01 0xab, it begins "$pbkdf2-sha256$200000$01ab$" and ends in 64
    // hex digits.
    if (salt.empty() || salt.size() > kMaxSaltBytes || iterations < 1 || iterations > kMaxIterations)
        throw std::invalid_argument("Unusable salt or iteration count for the password hash");
    return kStartupPasswordScheme + std::to_string(iterations) + "$" + ToHex(salt) + "$" +
           ToHex(Derive(password, salt, iterations));
}

std::string HashStartupPassword(const std::string& password)
{
    std::string salt(kStartupPasswordSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("Unable to obtain random bytes for the password salt");
    return HashStartupPassword(password, salt, kStartupPasswordIterations);
}

bool IsHashedStartupPassword(const std::string& stored)
{
    return stored.rfind(kStartupPasswordScheme, 0) == 0;
}

bool HasUsableStartupPassword(const std::string& stored)
{
    if (IsHashedStartupPassword(stored))
        return ParseStored(stored).has_value();
    return !stored.empty();
}

bool StartupPasswordMatches(const std::string& answer, const std::string& stored)
{
    if (!IsHashedStartupPassword(stored))
        return SameBytes(answer, stored);
    std::optional<StoredHash> parsed = ParseStored(stored);
    if (!parsed)
        return false;
    return SameBytes(Derive(answer, parsed->salt, parsed->iterations), parsed->hash);
}

}  // namespace borvik
