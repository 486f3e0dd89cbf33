#include "cipher/storedforms.h"

#include <algorithm>

#include "cipher/Ciphers/rijndael.h"
#include "cipher/Hashes/sha256.h"

namespace borvik {

namespace {

// The largest count handed to one stream call: below 4 GiB and a whole number
// of 8192-byte chunks, so consecutive calls continue one CBC chain exactly.
constexpr std::uint64_t kPortion = std::uint64_t{1} << 31;

template <class Call>
std::uint64_t InPortions(std::uint64_t size, Call call) {
    std::uint64_t total = 0;
    for (std::uint64_t done = 0; done < size;) {
        const std::uint64_t n = std::min(size - done, kPortion);
        total += call(static_cast<std::uint32_t>(n));
        done += n;
    }
    return total;
}

template <class Call>
void OverBuffer(std::vector<std::uint8_t>& bytes, Call call) {
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - done, kPortion));
        call(bytes.data() + done, static_cast<std::uint32_t>(n));
        done += n;
    }
}

void KeyFor(TCrypt_rijndael& cipher, const std::string& passPhrase) {
    cipher.InitStr(passPhrase, TCrypt_sha256::Class());
}

}  // namespace

std::uint64_t EncryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out, std::uint64_t Size) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return InPortions(Size, [&](std::uint32_t n) { return cipher.EncryptStream(In, Out, n); });
}

std::uint64_t DecryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out, std::uint64_t Size) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return InPortions(Size, [&](std::uint32_t n) { return cipher.DecryptStream(In, Out, n); });
}

std::vector<std::uint8_t> EncryptDocumentBytes(const std::string& PassPhrase, const std::vector<std::uint8_t>& Plain) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    std::vector<std::uint8_t> result = Plain;
    OverBuffer(result, [&](std::uint8_t* data, std::uint32_t n) { cipher.EncryptCBC(data, data, n); });
    return result;
}

std::vector<std::uint8_t> DecryptDocumentBytes(const std::string& PassPhrase,
                                               const std::vector<std::uint8_t>& Encrypted) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    std::vector<std::uint8_t> result = Encrypted;
    OverBuffer(result, [&](std::uint8_t* data, std::uint32_t n) { cipher.DecryptCBC(data, data, n); });
    return result;
}

std::string EncipherConfigValue(const std::string& PassPhrase, const std::string& Value) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return cipher.EncryptString(Value);
}

std::string DecipherConfigValue(const std::string& PassPhrase, const std::string& Text) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return cipher.DecryptString(Text);
}

}  // namespace borvik
