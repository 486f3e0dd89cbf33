/*
 * Converts between bytes and base64 text using the standard alphabet and "=" padding. Encoding
 * works on groups of three bytes and pads the last partial group. Decoding reads groups of four
 * characters through a compile-time table and writes one to three bytes per group, depending on
 * padding. The raw-buffer functions return the count of bytes written and do nothing for a size of
 * zero or less.
 */
#include "cipher/base64.h"

#include <cstddef>

namespace borvik {

namespace {

constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kPad = 0xFF;   // the value of "="
constexpr std::uint8_t kNone = 0xFE;  // a byte outside the alphabet

// Built at compile time: every byte maps to kNone except the 64 alphabet characters and "=".
struct DecodeTable {
    std::uint8_t value[256];
    constexpr DecodeTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = kNone;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(B64[i])] = static_cast<std::uint8_t>(i);
        value[static_cast<unsigned char>('=')] = kPad;
    }
};

constexpr DecodeTable kDecode;

// Every started group of three bytes becomes four characters: 4 bytes give 4 * 2 = 8.
std::size_t EncodedLength(std::size_t size) { return 4 * ((size + 2) / 3); }

void Encode(const std::uint8_t* in, char* out, std::size_t size) {
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3, out += 4) {
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[0] = B64[v >> 18];
        out[1] = B64[(v >> 12) & 63];
        out[2] = B64[(v >> 6) & 63];
        out[3] = B64[v & 63];
    }
    // One leftover byte gives two characters and two "="; two leftover bytes give three characters
    // and one "=".
    if (size - i == 1) {
        out[0] = B64[in[i] >> 2];
        out[1] = B64[(in[i] & 3) << 4];
        out[2] = '=';
        out[3] = '=';
    } else if (size - i == 2) {
        out[0] = B64[in[i] >> 2];
        out[1] = B64[((in[i] & 3) << 4) | (in[i + 1] >> 4)];
        out[2] = B64[(in[i + 1] & 15) << 2];
        out[3] = '=';
    }
}

// Groups of four; a character outside the alphabet keeps the value its
// position had in the previous group (0 in the first group).
std::size_t Decode(const char* in, std::uint8_t* out, std::size_t size) {
    std::uint8_t t[4] = {0, 0, 0, 0};
    std::size_t written = 0;
    // Only whole groups are read; trailing characters short of four are ignored.
    for (std::size_t g = 0; g + 4 <= size; g += 4) {
        for (int j = 0; j < 4; ++j) {
            const std::uint8_t v = kDecode.value[static_cast<unsigned char>(in[g + j])];
            if (v != kNone) t[j] = v;
        }
        out[written++] = static_cast<std::uint8_t>((t[0] << 2) | (t[1] >> 4));
        // A "=" in position 2 ends the group after one byte, and one in position 3 after two; AA==
        // yields a single zero byte.
        if (t[2] != kPad) {
            out[written++] = static_cast<std::uint8_t>((t[1] << 4) | (t[2] >> 2));
            if (t[3] != kPad) out[written++] = static_cast<std::uint8_t>((t[2] << 6) | t[3]);
        }
    }
    return written;
}

}  // namespace

std::int32_t Base64Encode(const void* pInput, void* pOutput, std::int32_t Size) {
    if (Size <= 0) return 0;
    const auto size = static_cast<std::size_t>(Size);
    Encode(static_cast<const std::uint8_t*>(pInput), static_cast<char*>(pOutput), size);
    // Above about 1.5 GiB of input the count no longer fits the answer's type.
    return static_cast<std::int32_t>(EncodedLength(size));
}

std::string Base64EncodeStr(const std::string& Value) {
    std::string result(EncodedLength(Value.size()), '\0');
    Encode(reinterpret_cast<const std::uint8_t*>(Value.data()), &result[0], Value.size());
    return result;
}

// pOutput must hold 3 bytes for each full group of four input characters.
std::int32_t Base64Decode(const void* pInput, void* pOutput, std::int32_t Size) {
    if (Size <= 0) return 0;
    return static_cast<std::int32_t>(
        Decode(static_cast<const char*>(pInput), static_cast<std::uint8_t*>(pOutput), static_cast<std::size_t>(Size)));
}

std::string Base64DecodeStr(const std::string& Value) {
    // Allocates the largest possible output, then shrinks it to the count Decode wrote.
    std::string result((Value.size() / 4) * 3, '\0');
    result.resize(Decode(Value.data(), reinterpret_cast<std::uint8_t*>(&result[0]), Value.size()));
    return result;
}

}  // namespace borvik
