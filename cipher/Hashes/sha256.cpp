/*
 * Computes SHA-256 over data fed in pieces. Update gathers bytes into the 64-byte HashBuffer, runs
 * Compress on each full block and keeps a 64-bit bit count in LenHi and LenLo. Final appends the
 * 0x80 marker and the big-endian length, compresses the last one or two blocks and writes the
 * eight state words big-endian. It then Burns the state. Init must come before Update and Final,
 * and again after each Final, because both throw while fInitialized is false.
 */
#include "cipher/Hashes/sha256.h"

#include <cstring>

namespace borvik {

namespace {

constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n stays between 2 and 25 here, so neither shift reaches 32.
inline std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void PutBigEndian(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

// Hashes the three bytes of "abc" and compares the result with the known digest.
bool TCrypt_sha256::SelfTest() {
    static const std::uint8_t kAbc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                          0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                          0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    TCrypt_sha256 hash;
    hash.Init();
    hash.UpdateStr("abc");
    std::uint8_t digest[32];
    hash.Final(digest);
    return std::memcmp(digest, kAbc, sizeof digest) == 0;
}

TCrypt_sha256::TCrypt_sha256() = default;

TCrypt_sha256::~TCrypt_sha256() { Burn(); }

void TCrypt_sha256::Init() {
    // Burn first clears the counters, the buffer and Index left from any earlier message.
    Burn();
    std::memcpy(CurrentHash, kInitial, sizeof CurrentHash);
    fInitialized = true;
}

void TCrypt_sha256::Burn() {
    LenHi = 0;
    LenLo = 0;
    Index = 0;
    SecureFill(HashBuffer, sizeof HashBuffer, 0);
    SecureFill(CurrentHash, sizeof CurrentHash, 0);
    fInitialized = false;
}

void TCrypt_sha256::Update(const void* Buffer, std::uint32_t Size) {
    if (!fInitialized) throw ECrypt_hash("Hash not initialized");
    // The bit count Size * 8 is split across two words: the top three bits of Size go into LenHi
    // and the rest, shifted, into LenLo, with a carry when LenLo wraps. Size 0x20000001 adds 1 to
    // LenHi and 8 to LenLo.
    LenHi += Size >> 29;
    const std::uint32_t bits = Size << 3;
    LenLo += bits;
    if (LenLo < bits) ++LenHi;

    const auto* in = static_cast<const std::uint8_t*>(Buffer);
    while (Size > 0) {
        // room is 1 to 64, because Compress resets Index to 0 whenever the buffer fills.
        const std::uint32_t room = 64 - Index;
        // A buffer that becomes exactly full is compressed at once, so Index never rests at 64.
        if (room <= Size) {
            std::memcpy(HashBuffer + Index, in, room);
            in += room;
            Size -= room;
            Compress();
        } else {
            std::memcpy(HashBuffer + Index, in, Size);
            Index += Size;
            Size = 0;
        }
    }
}

void TCrypt_sha256::Compress() {
    // Resetting Index here is what starts the next block for every caller.
    Index = 0;
    std::uint32_t W[64];
    // Message words are read big-endian.
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* p = HashBuffer + 4 * i;
        W[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr(W[i - 15], 7) ^ Rotr(W[i - 15], 18) ^ (W[i - 15] >> 3);
        const std::uint32_t s1 = Rotr(W[i - 2], 17) ^ Rotr(W[i - 2], 19) ^ (W[i - 2] >> 10);
        W[i] = W[i - 16] + s0 + W[i - 7] + s1;
    }
    std::uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3];
    std::uint32_t e = CurrentHash[4], f = CurrentHash[5], g = CurrentHash[6], h = CurrentHash[7];
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + W[i];
        const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    CurrentHash[0] += a;
    CurrentHash[1] += b;
    CurrentHash[2] += c;
    CurrentHash[3] += d;
    CurrentHash[4] += e;
    CurrentHash[5] += f;
    CurrentHash[6] += g;
    CurrentHash[7] += h;
    // Final relies on the buffer being zero after this, so it never writes the padding zeros
    // itself.
    SecureFill(W, sizeof W, 0);
    SecureFill(HashBuffer, sizeof HashBuffer, 0);
}

void TCrypt_sha256::Final(void* Digest) {
    if (!fInitialized) throw ECrypt_hash("Hash not initialized");
    // Index is at most 63 here, so the marker always fits; the bytes after it are already zero
    // from Compress or Burn.
    HashBuffer[Index] = 0x80;
    // With fewer than 8 bytes left after the marker there is no room for the length, so this block
    // is compressed and the length goes into a fresh, zeroed block.
    if (Index >= 56) Compress();
    PutBigEndian(HashBuffer + 56, LenHi);
    PutBigEndian(HashBuffer + 60, LenLo);
    Compress();
    auto* out = static_cast<std::uint8_t*>(Digest);
    for (int i = 0; i < 8; ++i) PutBigEndian(out + 4 * i, CurrentHash[i]);
    // The state is wiped after output, so the object needs Init before it can hash again.
    Burn();
}

}  // namespace borvik
