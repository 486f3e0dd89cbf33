#pragma once

// Independent answers from OpenSSL's libcrypto, to compare the engine with.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace borvik::test {

using Bytes = std::vector<std::uint8_t>;

Bytes RefSha256(const Bytes& data);
// One-shot EVP cipher without padding: name such as "AES-256-CBC", "AES-128-ECB", "AES-256-CFB8".
Bytes RefCipher(const std::string& name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt);
// AES of one block under a 16, 24 or 32-byte key.
Bytes RefAesBlock(const Bytes& key, const Bytes& block);
std::string RefBase64(const Bytes& data);

Bytes RandomBytes(std::mt19937& rng, std::size_t n);
Bytes ToBytes(const std::string& s);
std::string ToString(const Bytes& b);
Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& b);

}  // namespace borvik::test
