/*
 * Runs Rijndael encryption and decryption, for single blocks and for CBC runs, on the x86-64 AES
 * instructions. Where those instructions cannot be built, a fallback reports no support and throws
 * if called. Each public entry point switches on the round count to a template instantiated for
 * 10, 12 or 14 rounds, so the round loops can unroll fully; any other count throws
 * std::logic_error. Single-block calls load round keys straight from the caller's rows. The CBC
 * routines first copy the keys into a local array and wipe it at the end.
 */
#include "cipher/Ciphers/rijndael_aesni.h"

#include <stdexcept>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Set only for x86-64 builds with GCC or Clang, whose target attribute and cpu-support builtin the
// code below uses.
#define BORVIK_HAVE_AESNI 1
#include <immintrin.h>
#endif

namespace borvik::aesni {

#ifdef BORVIK_HAVE_AESNI

// Only these functions are compiled for the AES instructions; they are reached
// after Supported() said yes.
#define AESNI_TARGET __attribute__((target("aes,sse2")))

namespace {

// Unaligned loads and stores, so neither the round-key rows nor the caller's buffers need 16-byte
// alignment.
AESNI_TARGET inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
AESNI_TARGET inline void Store(void* p, __m128i x) { _mm_storeu_si128(static_cast<__m128i*>(p), x); }

template <int NR>
AESNI_TARGET void LoadKeys(RoundKeys keys, __m128i (&k)[NR + 1]) {
#pragma GCC unroll 16
    // Each row is 32 bytes wide, but only its first 16, the round key, are loaded.
    for (int i = 0; i <= NR; ++i) k[i] = Load(keys[i]);
}

template <int NR>
AESNI_TARGET void WipeKeys(__m128i (&k)[NR + 1]) {
    // Writes through a volatile pointer so the compiler cannot drop the zeroing of an array that
    // is no longer read.
    volatile char* p = reinterpret_cast<volatile char*>(k);
    for (std::size_t i = 0; i < sizeof k; ++i) p[i] = 0;
}

template <int NR>
AESNI_TARGET inline __m128i Decrypt1(const __m128i (&k)[NR + 1], __m128i x) {
    // Same round order as DecryptBlockN, but on keys already held in registers; used for the CBC
    // tail.
    x = _mm_xor_si128(x, k[NR]);
#pragma GCC unroll 16
    for (int i = NR - 1; i >= 1; --i) x = _mm_aesdec_si128(x, k[i]);
    return _mm_aesdeclast_si128(x, k[0]);
}

// Single blocks read the round keys where they lie: no copy to wipe afterwards.
template <int NR>
AESNI_TARGET void EncryptBlockN(RoundKeys rk, const std::uint8_t* in, std::uint8_t* out) {
    // Round 0 is a plain xor; rounds 1 to NR-1 use aesenc, and the last uses aesenclast, which has
    // no MixColumns step.
    __m128i x = _mm_xor_si128(Load(in), Load(rk[0]));
#pragma GCC unroll 16
    for (int i = 1; i < NR; ++i) x = _mm_aesenc_si128(x, Load(rk[i]));
    Store(out, _mm_aesenclast_si128(x, Load(rk[NR])));
}

template <int NR>
AESNI_TARGET void DecryptBlockN(RoundKeys drk, const std::uint8_t* in, std::uint8_t* out) {
    __m128i x = _mm_xor_si128(Load(in), Load(drk[NR]));
#pragma GCC unroll 16
    // aesdec expects round keys that already had InvMixColumns applied, which is what drk holds in
    // rows 1 to NR-1.
    for (int i = NR - 1; i >= 1; --i) x = _mm_aesdec_si128(x, Load(drk[i]));
    Store(out, _mm_aesdeclast_si128(x, Load(drk[0])));
}

template <int NR>
AESNI_TARGET void EncryptCBCN(RoundKeys rk, std::uint8_t* cv, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks) {
    __m128i k[NR + 1];
    // Keys are copied once for the whole run instead of being loaded again for each block.
    LoadKeys<NR>(rk, k);
    __m128i chain = Load(cv);
    // Each block needs the previous ciphertext, so the blocks run one after another; with blocks
    // 0, out is untouched and cv is rewritten with its own value.
    for (std::size_t b = 0; b < blocks; ++b) {
        // The first round key goes in before the chaining value: one xor less on the serial path.
        __m128i x = _mm_xor_si128(_mm_xor_si128(Load(in + 16 * b), k[0]), chain);
#pragma GCC unroll 16
        for (int i = 1; i < NR; ++i) x = _mm_aesenc_si128(x, k[i]);
        chain = _mm_aesenclast_si128(x, k[NR]);
        Store(out + 16 * b, chain);
    }
    // The last ciphertext becomes the new chaining value, so a following call continues the same
    // chain.
    Store(cv, chain);
    WipeKeys<NR>(k);
}

// Eight blocks side by side hide the latency of the decryption instructions;
// spelt out so that every lane stays in a register.
#define BORVIK_LANES(OP) OP(0) OP(1) OP(2) OP(3) OP(4) OP(5) OP(6) OP(7)

template <int NR>
AESNI_TARGET void DecryptCBCN(RoundKeys drk, std::uint8_t* cv, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks) {
    __m128i k[NR + 1];
    LoadKeys<NR>(drk, k);
    __m128i chain = Load(cv);
    std::size_t b = 0;
    // Groups of eight: 19 blocks give two groups (16 blocks) and a three-block tail handled by the
    // loop below.
    for (; b + 8 <= blocks; b += 8) {
        const std::uint8_t* src = in + 16 * b;
        std::uint8_t* dst = out + 16 * b;
// Every lane starts with round key NR, as in Decrypt1.
#define BORVIK_LOAD(j) __m128i x##j = _mm_xor_si128(Load(src + 16 * j), k[NR]);
        BORVIK_LANES(BORVIK_LOAD)
#undef BORVIK_LOAD
        const __m128i next = Load(src + 112);
#pragma GCC unroll 16
        // The group's last ciphertext was saved in next before any store, because writing in place
        // would overwrite it before it becomes the chain.
        for (int i = NR - 1; i >= 1; --i) {
            const __m128i key = k[i];
#define BORVIK_ROUND(j) x##j = _mm_aesdec_si128(x##j, key);
            BORVIK_LANES(BORVIK_ROUND)
#undef BORVIK_ROUND
        }
#define BORVIK_LAST(j) x##j = _mm_aesdeclast_si128(x##j, k[0]);
        BORVIK_LANES(BORVIK_LAST)
#undef BORVIK_LAST
        // The ciphertext blocks are read again from the input rather than held in
        // registers; writing from the last lane down keeps that safe in place.
        Store(dst + 112, _mm_xor_si128(x7, Load(src + 96)));
        Store(dst + 96, _mm_xor_si128(x6, Load(src + 80)));
        Store(dst + 80, _mm_xor_si128(x5, Load(src + 64)));
        Store(dst + 64, _mm_xor_si128(x4, Load(src + 48)));
        Store(dst + 48, _mm_xor_si128(x3, Load(src + 32)));
        Store(dst + 32, _mm_xor_si128(x2, Load(src + 16)));
        Store(dst + 16, _mm_xor_si128(x1, Load(src)));
        // Lane 0 uses the previous group's last ciphertext, or cv for the first group.
        Store(dst, _mm_xor_si128(x0, chain));
        chain = next;
    }
    for (; b < blocks; ++b) {
        // The ciphertext is held in c before the store, so the chain survives when out is the same
        // buffer as in.
        const __m128i c = Load(in + 16 * b);
        Store(out + 16 * b, _mm_xor_si128(Decrypt1<NR>(k, c), chain));
        chain = c;
    }
    Store(cv, chain);
    WipeKeys<NR>(k);
}

#undef BORVIK_LANES

// Reached only for round counts other than 10, 12 and 14.
[[noreturn]] void BadRounds() { throw std::logic_error("Rijndael: unsupported round count"); }

}  // namespace

bool Supported() {
    // The function-local static is initialised once on the first call, so the CPU is probed a
    // single time; both features must be present.
    static const bool supported = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return supported;
}

void EncryptBlock(RoundKeys rk, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out) {
    switch (rounds) {
        // Dispatches to the instantiation for each round count InitKey can produce.
        case 10: return EncryptBlockN<10>(rk, in, out);
        case 12: return EncryptBlockN<12>(rk, in, out);
        case 14: return EncryptBlockN<14>(rk, in, out);
        default: BadRounds();
    }
}

void DecryptBlock(RoundKeys drk, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out) {
    switch (rounds) {
        case 10: return DecryptBlockN<10>(drk, in, out);
        case 12: return DecryptBlockN<12>(drk, in, out);
        case 14: return DecryptBlockN<14>(drk, in, out);
        default: BadRounds();
    }
}

void EncryptCBC(RoundKeys rk, std::uint32_t rounds, std::uint8_t* cv, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
    switch (rounds) {
        case 10: return EncryptCBCN<10>(rk, cv, in, out, blocks);
        case 12: return EncryptCBCN<12>(rk, cv, in, out, blocks);
        case 14: return EncryptCBCN<14>(rk, cv, in, out, blocks);
        default: BadRounds();
    }
}

void DecryptCBC(RoundKeys drk, std::uint32_t rounds, std::uint8_t* cv, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
    switch (rounds) {
        case 10: return DecryptCBCN<10>(drk, cv, in, out, blocks);
        case 12: return DecryptCBCN<12>(drk, cv, in, out, blocks);
        case 14: return DecryptCBCN<14>(drk, cv, in, out, blocks);
        default: BadRounds();
    }
}

#else  // no AES instructions on this architecture

namespace {
[[noreturn]] void Unavailable() { throw std::logic_error("Rijndael: AES instructions are not available"); }
}  // namespace

// Without the instructions Supported answers false, so callers stay on the table path; the
// routines below throw if reached anyway.
bool Supported() { return false; }
void EncryptBlock(RoundKeys, std::uint32_t, const std::uint8_t*, std::uint8_t*) { Unavailable(); }
void DecryptBlock(RoundKeys, std::uint32_t, const std::uint8_t*, std::uint8_t*) { Unavailable(); }
void EncryptCBC(RoundKeys, std::uint32_t, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) {
    Unavailable();
}
void DecryptCBC(RoundKeys, std::uint32_t, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) {
    Unavailable();
}

#endif

}  // namespace borvik::aesni
