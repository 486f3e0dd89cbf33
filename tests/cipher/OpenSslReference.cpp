/*
 * Computes reference answers with OpenSSL's libcrypto (SHA-256, unpadded EVP ciphers, single AES
 * blocks, Base64) and offers byte helpers for seeded random data, strings and hex. RefAesBlock
 * chooses an ECB cipher name from the key length and passes the work to RefCipher. Each reference
 * function throws std::runtime_error when libcrypto reports a failure.
 */
#include "tests/cipher/OpenSslReference.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace borvik::test {

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

Bytes RefSha256(const Bytes& data) {
    Bytes out(32);
    unsigned int n = 0;
    // A reported length other than 32 is treated as a failure too, so a short digest is never
    // returned.
    if (EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr) != 1 || n != 32)
        throw std::runtime_error("EVP_Digest failed");
    return out;
}

Bytes RefCipher(const std::string& name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) {
    const EVP_CIPHER* cipher = EVP_get_cipherbyname(name.c_str());
    if (cipher == nullptr) throw std::runtime_error("no cipher " + name);
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    // An empty iv is passed as null, which is how ECB, taking no IV, is keyed here.
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                          encrypt ? 1 : 0) != 1)
        throw std::runtime_error("EVP_CipherInit_ex failed");
    // With padding off, block modes need whole blocks and a partial block makes EVP_CipherFinal_ex
    // fail and throw; CFB8 works byte by byte and takes any length.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // The 32 spare bytes are slack; the resize below keeps only the n1 + n2 bytes written.
    Bytes out(data.size() + 32);
    int n1 = 0;
    int n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, data.data(), static_cast<int>(data.size())) != 1)
        throw std::runtime_error("EVP_CipherUpdate failed");
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) throw std::runtime_error("EVP_CipherFinal failed");
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

Bytes RefAesBlock(const Bytes& key, const Bytes& block) {
    // A 24-byte key gives "AES-192-ECB"; a length EVP has no cipher for makes RefCipher throw.
    const std::string name = "AES-" + std::to_string(key.size() * 8) + "-ECB";
    return RefCipher(name, key, {}, block, true);
}

std::string RefBase64(const Bytes& data) {
    // Four characters for each started group of three bytes, plus one for the zero EVP_EncodeBlock
    // appends: 5 bytes give 8 characters in 9 bytes, and the resize drops the zero.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    // Keeps the low eight bits of each draw, so a seed always yields the same bytes.
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Takes two digits at a time; an odd last digit is ignored and a non-hex pair makes std::stoi
    // throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto x : b) {
        // High nibble first, in lower case: 0xAB gives "ab".
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

}  // namespace borvik::test
