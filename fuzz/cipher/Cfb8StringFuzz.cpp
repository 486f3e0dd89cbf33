// Enciphered configuration values (8-bit CFB, then Base64) and document bytes
// (CBC with the partial last block) on any pass phrase and value: the round
// trip gives the value back, both block paths agree, and deciphering text
// that is not Base64 neither fails nor reads out of bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cipher/Ciphers/rijndael.h"
#include "cipher/Hashes/sha256.h"
#include "cipher/base64.h"
#include "cipher/storedforms.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string WithPath(borvik::TCrypt_rijndael::BlockPath path, const std::string& pass, const std::string& value) {
    borvik::TCrypt_rijndael cipher;
    if (!cipher.SetPath(path)) return std::string();
    cipher.InitStr(pass, borvik::TCrypt_sha256::Class());
    return cipher.EncryptString(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // First byte: length of the pass phrase that follows; the rest is the value.
    const std::size_t passLength = data[0] % size;
    const std::string pass(reinterpret_cast<const char*>(data + 1), passLength);
    const std::string value(reinterpret_cast<const char*>(data + 1 + passLength), size - 1 - passLength);

    const std::string text = borvik::EncipherConfigValue(pass, value);
    Check(text.size() == 4 * ((value.size() + 2) / 3));
    Check(borvik::DecipherConfigValue(pass, text) == value);
    Check(borvik::EncipherConfigValue(pass, value) == text);

    using Path = borvik::TCrypt_rijndael::BlockPath;
    Check(WithPath(Path::Table, pass, value) == text);
    if (borvik::TCrypt_rijndael::HardwareAvailable()) Check(WithPath(Path::AesNi, pass, value) == text);

    // The value read as a stored text: lenient, never an error.
    const std::string odd = borvik::DecipherConfigValue(pass, value);
    Check(odd.size() == borvik::Base64DecodeStr(value).size());

    const std::vector<std::uint8_t> plain(value.begin(), value.end());
    const std::vector<std::uint8_t> stored = borvik::EncryptDocumentBytes(pass, plain);
    Check(stored.size() == plain.size());
    Check(borvik::DecryptDocumentBytes(pass, stored) == plain);
    return 0;
}
