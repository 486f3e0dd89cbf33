#pragma once

// Lookup tables of the Rijndael block cipher, computed at compile time from
// the field arithmetic of GF(2^8) with the polynomial x^8 + x^4 + x^3 + x + 1.
//
// A column of the state is held as a 32-bit word whose low byte is row 0.

#include <array>
#include <cstdint>

namespace borvik::rijndael_tables {

using ByteTable = std::array<std::uint8_t, 256>;
using WordTable = std::array<std::uint32_t, 256>;

constexpr std::uint8_t XTime(std::uint8_t x) {
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1B : 0x00));
}

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if ((b & 1) != 0) product = static_cast<std::uint8_t>(product ^ a);
        a = XTime(a);
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return product;
}

constexpr std::uint8_t Rotl8(std::uint8_t x, int n) {
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::uint32_t Rotl32(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr std::uint32_t Column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return std::uint32_t{r0} | (std::uint32_t{r1} << 8) | (std::uint32_t{r2} << 16) | (std::uint32_t{r3} << 24);
}

constexpr ByteTable MakeSBox() {
    // Multiplicative inverses through powers of the generator 3, then the affine map.
    ByteTable exp{};
    ByteTable log{};
    std::uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        exp[i] = p;
        log[p] = static_cast<std::uint8_t>(i);
        p = static_cast<std::uint8_t>(p ^ XTime(p));
    }
    ByteTable box{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t inverse = x == 0 ? 0 : exp[(255 - log[x]) % 255];
        box[x] = static_cast<std::uint8_t>(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^ Rotl8(inverse, 3) ^
                                           Rotl8(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr ByteTable MakeInverse(const ByteTable& box) {
    ByteTable inverse{};
    for (int x = 0; x < 256; ++x) inverse[box[x]] = static_cast<std::uint8_t>(x);
    return inverse;
}

// MixColumns of the column (S[x], 0, 0, 0), rotated by 8 * rotation bits.
constexpr WordTable MakeT(const ByteTable& box, int rotation) {
    WordTable t{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = box[x];
        const std::uint32_t w = Column(Mul(s, 2), s, s, Mul(s, 3));
        t[x] = rotation == 0 ? w : Rotl32(w, 8 * rotation);
    }
    return t;
}

// InvMixColumns of the column (x', 0, 0, 0) where x' = box[x] (or x itself
// for the identity box), rotated by 8 * rotation bits.
constexpr WordTable MakeInvT(const ByteTable& box, int rotation) {
    WordTable t{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = box[x];
        const std::uint32_t w = Column(Mul(s, 14), Mul(s, 9), Mul(s, 13), Mul(s, 11));
        t[x] = rotation == 0 ? w : Rotl32(w, 8 * rotation);
    }
    return t;
}

constexpr ByteTable MakeIdentity() {
    ByteTable identity{};
    for (int x = 0; x < 256; ++x) identity[x] = static_cast<std::uint8_t>(x);
    return identity;
}

constexpr std::array<std::uint32_t, 30> MakeRcon() {
    std::array<std::uint32_t, 30> rcon{};
    std::uint8_t p = 1;
    for (auto& word : rcon) {
        word = p;
        p = XTime(p);
    }
    return rcon;
}

inline constexpr ByteTable S = MakeSBox();
inline constexpr ByteTable S5 = MakeInverse(S);
inline constexpr WordTable T1 = MakeT(S, 0);
inline constexpr WordTable T2 = MakeT(S, 1);
inline constexpr WordTable T3 = MakeT(S, 2);
inline constexpr WordTable T4 = MakeT(S, 3);
inline constexpr WordTable T5 = MakeInvT(S5, 0);
inline constexpr WordTable T6 = MakeInvT(S5, 1);
inline constexpr WordTable T7 = MakeInvT(S5, 2);
inline constexpr WordTable T8 = MakeInvT(S5, 3);
inline constexpr WordTable U1 = MakeInvT(MakeIdentity(), 0);
inline constexpr WordTable U2 = MakeInvT(MakeIdentity(), 1);
inline constexpr WordTable U3 = MakeInvT(MakeIdentity(), 2);
inline constexpr WordTable U4 = MakeInvT(MakeIdentity(), 3);
inline constexpr std::array<std::uint32_t, 30> rcon = MakeRcon();

static_assert(S[0x00] == 0x63 && S[0x53] == 0xED && S[0xFF] == 0x16, "S-box");
static_assert(S5[0x63] == 0x00 && S5[0x16] == 0xFF, "inverse S-box");
static_assert(rcon[9] == 0x36 && rcon[10] == 0x6C, "round constants");

}  // namespace borvik::rijndael_tables
