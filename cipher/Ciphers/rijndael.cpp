/*
 * Implements the Rijndael block cipher with a 128-bit block on two paths: table lookups in
 * portable C++ and the CPU's AES instructions. InitKey expands the key once into rk for encryption
 * and drk for the equivalent inverse cipher, and both paths read those same arrays. Because of
 * that, a path change between calls needs no new key setup. Every ECB and CBC call dispatches on
 * path_, and the table path's CBC is left to the base class. ECB calls throw while fInitialized is
 * false, and Burn and the destructor wipe both schedules.
 */
#include "cipher/Ciphers/rijndael.h"

#include <cstring>

#include "cipher/Ciphers/rijndael_aesni.h"
#include "cipher/Ciphers/rijndael_tables.h"

namespace borvik {

using namespace rijndael_tables;

namespace {

// Reads four bytes as one state column with byte 0 as the low byte (row 0), the same layout the
// Column helper and the tables use.
std::uint32_t LoadColumn(const std::uint8_t* p) {
    return Column(p[0], p[1], p[2], p[3]);
}

// Inverse of LoadColumn: row 0, the low byte, goes to the first address.
void StoreColumn(std::uint8_t* p, std::uint32_t w) {
    p[0] = static_cast<std::uint8_t>(w);
    p[1] = static_cast<std::uint8_t>(w >> 8);
    p[2] = static_cast<std::uint8_t>(w >> 16);
    p[3] = static_cast<std::uint8_t>(w >> 24);
}

// Substitutes each of the four bytes on its own; every byte stays in its row position.
std::uint32_t SubWord(std::uint32_t w) {
    return Column(S[w & 0xFF], S[(w >> 8) & 0xFF], S[(w >> 16) & 0xFF], S[w >> 24]);
}

// RotWord of the standard: the column's rows move up by one.
std::uint32_t RotWord(std::uint32_t w) { return (w >> 8) | (w << 24); }

// InvMixColumns of one column, each U table giving one row's contribution; used only to turn
// middle round keys into those of the equivalent inverse cipher.
std::uint32_t InvMixColumn(std::uint32_t w) {
    return U1[w & 0xFF] ^ U2[(w >> 8) & 0xFF] ^ U3[(w >> 16) & 0xFF] ^ U4[w >> 24];
}

// Row 0 is the low byte, so row r sits at bit 8 * r.
std::uint8_t Byte(std::uint32_t w, int row) { return static_cast<std::uint8_t>(w >> (8 * row)); }

// The key schedules are saved as words whose bytes, in memory order, are the
// round key's column bytes; the hardware path loads the rows directly.
bool IsLittleEndian() {
    // Looks at the first byte in memory of the value 1, which is 1 only when the low byte is
    // stored first.
    const std::uint32_t probe = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

constexpr std::uint8_t kFips197Key[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                          0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
constexpr std::uint8_t kFips197Plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                            0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
constexpr std::uint8_t kFips197Cipher256[16] = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                                0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};

}  // namespace

// Both conditions must hold: the instructions exist and the byte order lets each rk row load as
// the round key's bytes.
bool TCrypt_rijndael::HardwareAvailable() { return aesni::Supported() && IsLittleEndian(); }

bool TCrypt_rijndael::SelfTest() {
    // The 256-bit example of the AES standard, on every path this CPU has.
    for (BlockPath path : {BlockPath::Table, BlockPath::AesNi}) {
        // A fresh object per path, so one path's schedule never feeds the other's check.
        TCrypt_rijndael cipher;
        // A path this CPU lacks is skipped rather than failed, so without the AES instructions
        // only the table path is checked.
        if (!cipher.SetPath(path)) continue;
        cipher.Init(kFips197Key, 256, nullptr);
        std::uint8_t block[16];
        cipher.EncryptECB(kFips197Plain, block);
        if (std::memcmp(block, kFips197Cipher256, 16) != 0) return false;
        // Decrypting in place works because both paths read the whole input block before writing
        // any output.
        cipher.DecryptECB(block, block);
        if (std::memcmp(block, kFips197Plain, 16) != 0) return false;
    }
    return true;
}

// The schedules start zeroed, and numRounds_ stays 0 until InitKey runs.
TCrypt_rijndael::TCrypt_rijndael() : path_(HardwareAvailable() ? BlockPath::AesNi : BlockPath::Table) {
    std::memset(rk, 0, sizeof rk);
    std::memset(drk, 0, sizeof drk);
}

TCrypt_rijndael::~TCrypt_rijndael() {
    // Wipes both schedules so the round keys do not outlive the object.
    SecureFill(rk, sizeof rk, 0);
    SecureFill(drk, sizeof drk, 0);
    numRounds_ = 0;
}

TCrypt_cipherinfo TCrypt_rijndael::ClassType() const {
    return TCrypt_cipherinfo{GetId(), GetAlgorithm(), GetMaxKeySize(), GetBlockSize()};
}

bool TCrypt_rijndael::SetPath(BlockPath path) {
    // Only AesNi without hardware is refused; Table is always accepted. The schedule is untouched,
    // so the new path applies from the next block.
    if (path == BlockPath::AesNi && !HardwareAvailable()) return false;
    path_ = path;
    return true;
}

void TCrypt_rijndael::Burn() {
    // This class's key state is cleared before the base class clears its own.
    numRounds_ = 0;
    SecureFill(rk, sizeof rk, 0);
    SecureFill(drk, sizeof drk, 0);
    TCrypt_blockcipher128::Burn();
}

void TCrypt_rijndael::InitKey(const void* Key, std::uint32_t Size) {
    // A key shorter than 16, 24 or 32 bytes is padded with zeros to the next of these.
    const std::uint32_t n = Size / 8;
    std::uint8_t key[MAXKC * 4] = {};
    std::memcpy(key, Key, n <= sizeof key ? n : sizeof key);
    // nk is the key length in words; nk + 6 keeps the round count at 10, 12 or 14, the only counts
    // the hardware routines accept.
    const std::uint32_t nk = n <= 16 ? 4 : n <= 24 ? 6 : 8;
    numRounds_ = nk + 6;

    // Sized for the largest schedule; only total words are filled, for example 44 for 10 rounds or
    // 60 for 14.
    std::uint32_t w[(MAXROUNDS + 1) * BC];
    const std::uint32_t total = (numRounds_ + 1) * BC;
    for (std::uint32_t i = 0; i < nk; ++i) w[i] = LoadColumn(key + 4 * i);
    for (std::uint32_t i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        // Every nk words the previous word is rotated, substituted and mixed with a round
        // constant. rcon[i / nk - 1] reaches at most index 9 (nk 4, i 40), well within its 30
        // entries.
        if (i % nk == 0) {
            temp = SubWord(RotWord(temp)) ^ rcon[i / nk - 1];
        } else if (nk == 8 && i % nk == 4) {
            // Only 256-bit keys also substitute the word halfway through each group of eight.
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }

    // Clears the unused columns BC to MAXBC of every row and any rows left over from an earlier,
    // longer key.
    std::memset(rk, 0, sizeof rk);
    for (std::uint32_t r = 0; r <= numRounds_; ++r) {
        for (std::uint32_t c = 0; c < BC; ++c) rk[r][c] = w[r * BC + c];
    }
    // drk starts as a copy, so its first and last round keys equal those of rk and only the middle
    // rows change.
    std::memcpy(drk, rk, sizeof drk);
    for (std::uint32_t r = 1; r < numRounds_; ++r) {
        // In the equivalent inverse cipher the middle round keys go through InvMixColumns, so each
        // decryption round can add its key after its own InvMixColumns.
        for (std::uint32_t c = 0; c < BC; ++c) drk[r][c] = InvMixColumn(rk[r][c]);
    }
    // The padded key copy and the expanded words on the stack are wiped before returning.
    SecureFill(key, sizeof key, 0);
    SecureFill(w, sizeof w, 0);
}

void TCrypt_rijndael::EncryptECB(const void* InData, void* OutData) {
    if (!fInitialized) throw ECrypt_blockcipher("Cipher not initialized");
    const auto* in = static_cast<const std::uint8_t*>(InData);
    auto* out = static_cast<std::uint8_t*>(OutData);
    // The hardware routine reads the first four words of each rk row as one 16-byte round key.
    if (path_ == BlockPath::AesNi) {
        aesni::EncryptBlock(rk, numRounds_, in, out);
        return;
    }
    // Round 0 only adds the first round key.
    std::uint32_t s0 = LoadColumn(in) ^ rk[0][0];
    std::uint32_t s1 = LoadColumn(in + 4) ^ rk[0][1];
    std::uint32_t s2 = LoadColumn(in + 8) ^ rk[0][2];
    std::uint32_t s3 = LoadColumn(in + 12) ^ rk[0][3];
    // Each output column takes row i from column c + i (ShiftRows).
    for (std::uint32_t r = 1; r < numRounds_; ++r) {
        const std::uint32_t* k = rk[r];
        // Each T table merges SubBytes and MixColumns for one row (T1 row 0, T2 row 1, and so on),
        // and the tables are byte rotations of one another.
        const std::uint32_t t0 = T1[Byte(s0, 0)] ^ T2[Byte(s1, 1)] ^ T3[Byte(s2, 2)] ^ T4[Byte(s3, 3)] ^ k[0];
        const std::uint32_t t1 = T1[Byte(s1, 0)] ^ T2[Byte(s2, 1)] ^ T3[Byte(s3, 2)] ^ T4[Byte(s0, 3)] ^ k[1];
        const std::uint32_t t2 = T1[Byte(s2, 0)] ^ T2[Byte(s3, 1)] ^ T3[Byte(s0, 2)] ^ T4[Byte(s1, 3)] ^ k[2];
        const std::uint32_t t3 = T1[Byte(s3, 0)] ^ T2[Byte(s0, 1)] ^ T3[Byte(s1, 2)] ^ T4[Byte(s2, 3)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no MixColumns, so it uses the bare S-box and rebuilds each column byte by
    // byte.
    const std::uint32_t* k = rk[numRounds_];
    StoreColumn(out, Column(S[Byte(s0, 0)], S[Byte(s1, 1)], S[Byte(s2, 2)], S[Byte(s3, 3)]) ^ k[0]);
    StoreColumn(out + 4, Column(S[Byte(s1, 0)], S[Byte(s2, 1)], S[Byte(s3, 2)], S[Byte(s0, 3)]) ^ k[1]);
    StoreColumn(out + 8, Column(S[Byte(s2, 0)], S[Byte(s3, 1)], S[Byte(s0, 2)], S[Byte(s1, 3)]) ^ k[2]);
    StoreColumn(out + 12, Column(S[Byte(s3, 0)], S[Byte(s0, 1)], S[Byte(s1, 2)], S[Byte(s2, 3)]) ^ k[3]);
}

void TCrypt_rijndael::DecryptECB(const void* InData, void* OutData) {
    if (!fInitialized) throw ECrypt_blockcipher("Cipher not initialized");
    const auto* in = static_cast<const std::uint8_t*>(InData);
    auto* out = static_cast<std::uint8_t*>(OutData);
    if (path_ == BlockPath::AesNi) {
        // Decryption uses drk, the equivalent inverse cipher's keys, on both paths.
        aesni::DecryptBlock(drk, numRounds_, in, out);
        return;
    }
    // Starts from the last round key and walks the schedule backwards.
    std::uint32_t s0 = LoadColumn(in) ^ drk[numRounds_][0];
    std::uint32_t s1 = LoadColumn(in + 4) ^ drk[numRounds_][1];
    std::uint32_t s2 = LoadColumn(in + 8) ^ drk[numRounds_][2];
    std::uint32_t s3 = LoadColumn(in + 12) ^ drk[numRounds_][3];
    // Each output column takes row i from column c - i (InvShiftRows).
    for (std::uint32_t r = numRounds_ - 1; r >= 1; --r) {
        const std::uint32_t* k = drk[r];
        // T5 to T8 merge InvSubBytes and InvMixColumns, one table per row.
        const std::uint32_t t0 = T5[Byte(s0, 0)] ^ T6[Byte(s3, 1)] ^ T7[Byte(s2, 2)] ^ T8[Byte(s1, 3)] ^ k[0];
        const std::uint32_t t1 = T5[Byte(s1, 0)] ^ T6[Byte(s0, 1)] ^ T7[Byte(s3, 2)] ^ T8[Byte(s2, 3)] ^ k[1];
        const std::uint32_t t2 = T5[Byte(s2, 0)] ^ T6[Byte(s1, 1)] ^ T7[Byte(s0, 2)] ^ T8[Byte(s3, 3)] ^ k[2];
        const std::uint32_t t3 = T5[Byte(s3, 0)] ^ T6[Byte(s2, 1)] ^ T7[Byte(s1, 2)] ^ T8[Byte(s0, 3)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The final step uses round key 0 and the inverse S-box without InvMixColumns, which is why
    // drk[0] was left untransformed.
    const std::uint32_t* k = drk[0];
    StoreColumn(out, Column(S5[Byte(s0, 0)], S5[Byte(s3, 1)], S5[Byte(s2, 2)], S5[Byte(s1, 3)]) ^ k[0]);
    StoreColumn(out + 4, Column(S5[Byte(s1, 0)], S5[Byte(s0, 1)], S5[Byte(s3, 2)], S5[Byte(s2, 3)]) ^ k[1]);
    StoreColumn(out + 8, Column(S5[Byte(s2, 0)], S5[Byte(s1, 1)], S5[Byte(s0, 2)], S5[Byte(s3, 3)]) ^ k[2]);
    StoreColumn(out + 12, Column(S5[Byte(s3, 0)], S5[Byte(s2, 1)], S5[Byte(s1, 2)], S5[Byte(s0, 3)]) ^ k[3]);
}

void TCrypt_rijndael::EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    if (path_ == BlockPath::AesNi) {
        // CV is the running chaining value; the hardware routine updates it in place, so
        // consecutive calls continue one chain.
        aesni::EncryptCBC(rk, numRounds_, CV, in, out, blocks);
        return;
    }
    // The table path is handled by the base class.
    TCrypt_blockcipher128::EncryptCBCBlocks(in, out, blocks);
}

void TCrypt_rijndael::DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    if (path_ == BlockPath::AesNi) {
        aesni::DecryptCBC(drk, numRounds_, CV, in, out, blocks);
        return;
    }
    TCrypt_blockcipher128::DecryptCBCBlocks(in, out, blocks);
}

}  // namespace borvik
