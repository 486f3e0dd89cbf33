/*
 * Builds the chaining modes for a 128-bit block cipher on top of a subclass's one-block EncryptECB
 * and DecryptECB. TCrypt_blockcipher sends Encrypt and Decrypt to the selected mode, and its
 * string methods run 8-bit cipher feedback in pieces around Base64. TCrypt_blockcipher128 keeps IV
 * as the start value and CV as the running chaining value. Init keys the subclass, sets IV and
 * copies it into CV; each mode call then advances CV, so consecutive calls continue one stream
 * until Reset or SetIV. Every mode method raises ECrypt_blockcipher before Init.
 */
#include "cipher/blockciphers.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "cipher/base64.h"

namespace borvik {

namespace {

// The largest piece that fits the uint32_t size parameter of the mode methods.
constexpr std::size_t kMaxCall = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kB = TCrypt_blockcipher128::kBlockBytes;

const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }
std::uint8_t* Bytes(void* p) { return static_cast<std::uint8_t*>(p); }

// Runs a byte-count operation over a buffer of any size in pieces below 4 GiB.
template <class Operation>
void InPieces(const std::uint8_t* in, std::uint8_t* out, std::size_t size, Operation operation) {
    // The do-while makes at least one call, so an empty buffer still reaches operation once with n
    // = 0. A 5 GiB buffer goes as 4294967295 bytes, then the remainder.
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(size - done, kMaxCall);
        operation(in + done, out + done, static_cast<std::uint32_t>(n));
        done += n;
    } while (done < size);
}

}  // namespace

// --- TCrypt_blockcipher ---

void TCrypt_blockcipher::Encrypt(const void* InData, void* OutData, std::uint32_t Size) {
    switch (fCipherMode) {
        case TCrypt_ciphermode::cmCBC: EncryptCBC(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmCFB8bit: EncryptCFB8bit(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmCFBblock: EncryptCFBblock(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmOFB: EncryptOFB(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmCTR: EncryptCTR(InData, OutData, Size); return;
    }
    // Reached only by a mode value outside the five enumerators, for example one made by a cast.
    throw ECrypt_blockcipher("Invalid cipher mode");
}

void TCrypt_blockcipher::Decrypt(const void* InData, void* OutData, std::uint32_t Size) {
    switch (fCipherMode) {
        case TCrypt_ciphermode::cmCBC: DecryptCBC(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmCFB8bit: DecryptCFB8bit(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmCFBblock: DecryptCFBblock(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmOFB: DecryptOFB(InData, OutData, Size); return;
        case TCrypt_ciphermode::cmCTR: DecryptCTR(InData, OutData, Size); return;
    }
    throw ECrypt_blockcipher("Invalid cipher mode");
}

// Always uses 8-bit cipher feedback, whatever CipherMode is set. That mode keeps the length, so
// the ciphertext fits a buffer of the input's size before Base64.
std::string TCrypt_blockcipher::EncryptString(const std::string& Str) {
    std::string buffer(Str.size(), '\0');
    InPieces(Bytes(Str.data()), Bytes(&buffer[0]), Str.size(),
             [this](const std::uint8_t* in, std::uint8_t* out, std::uint32_t n) { EncryptCFB8bit(in, out, n); });
    return Base64EncodeStr(buffer);
}

std::string TCrypt_blockcipher::DecryptString(const std::string& Str) {
    std::string result = Base64DecodeStr(Str);
    // Decrypts in place. This works because DecryptCFB8bit reads each input byte before it writes
    // the output byte.
    InPieces(Bytes(result.data()), Bytes(&result[0]), result.size(),
             [this](const std::uint8_t* in, std::uint8_t* out, std::uint32_t n) { DecryptCFB8bit(in, out, n); });
    return result;
}

// --- TCrypt_blockcipher128 ---

TCrypt_blockcipher128::TCrypt_blockcipher128() {
    // IV and CV hold 0xFF until Init gives them real values.
    std::memset(IV, 0xFF, sizeof IV);
    std::memset(CV, 0xFF, sizeof CV);
}

TCrypt_blockcipher128::~TCrypt_blockcipher128() {
    SecureFill(IV, sizeof IV, 0xFF);
    SecureFill(CV, sizeof CV, 0xFF);
}

void TCrypt_blockcipher128::RequireInitialized() const {
    if (!fInitialized) throw ECrypt_blockcipher("Cipher not initialized");
}

// The order matters. The base Init checks the size, burns any earlier key and sets fInitialized.
// InitKey must run before the null-vector path, because that path already calls EncryptECB. Reset
// needs fInitialized.
void TCrypt_blockcipher128::Init(const void* Key, std::uint32_t Size, const void* InitVector) {
    TCrypt_cipher::Init(Key, Size, InitVector);
    InitKey(Key, Size);
    if (InitVector == nullptr) {
        std::memset(IV, 0, sizeof IV);
        EncryptECB(IV, IV);
    } else {
        std::memcpy(IV, InitVector, sizeof IV);
    }
    Reset();
}

// IV and CV are wiped before the base Burn clears fInitialized.
void TCrypt_blockcipher128::Burn() {
    SecureFill(IV, sizeof IV, 0xFF);
    SecureFill(CV, sizeof CV, 0xFF);
    TCrypt_blockcipher::Burn();
}

void TCrypt_blockcipher128::Reset() {
    RequireInitialized();
    std::memcpy(CV, IV, sizeof CV);
}

// Also restarts the chaining. A value saved with GetIV and passed back here continues the stream
// from that point.
void TCrypt_blockcipher128::SetIV(const void* Value) {
    RequireInitialized();
    std::memcpy(IV, Value, sizeof IV);
    Reset();
}

void TCrypt_blockcipher128::GetIV(void* Value) {
    RequireInitialized();
    std::memcpy(Value, CV, sizeof CV);
}

void TCrypt_blockcipher128::IncCounter() {
    // Carry example: bytes 14..15 = 01 FF become 02 00. All-0xFF wraps to all zero, because the
    // loop stops after carrying into CV[0].
    CV[15] = static_cast<std::uint8_t>(CV[15] + 1);
    for (int i = 15; i >= 1 && CV[i] == 0; --i) CV[i - 1] = static_cast<std::uint8_t>(CV[i - 1] + 1);
}

void TCrypt_blockcipher128::EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    // Each step sets CV = E(CV ^ plain), so CV ends equal to the last ciphertext block.
    for (std::size_t b = 0; b < blocks; ++b, in += kB, out += kB) {
        XorBlock(CV, in, kB);
        EncryptECB(CV, CV);
        std::memcpy(out, CV, kB);
    }
}

void TCrypt_blockcipher128::DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    std::uint8_t saved[kB];
    std::uint8_t plain[kB];
    for (std::size_t b = 0; b < blocks; ++b, in += kB, out += kB) {
        // The ciphertext is copied first because in and out may be one buffer, and this ciphertext
        // must become the next CV.
        std::memcpy(saved, in, kB);
        DecryptECB(saved, plain);
        XorBlock(plain, CV, kB);
        std::memcpy(out, plain, kB);
        std::memcpy(CV, saved, kB);
    }
    SecureFill(plain, kB, 0);
}

void TCrypt_blockcipher128::XorCBCTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t r) {
    // The last partial block, either way: one block of output feedback from the chaining value.
    if (r == 0) return;
    // The tail uses no padding: the output has the same length as the input, and encrypting or
    // decrypting the tail is the same XOR. Afterwards CV holds that keystream block, not
    // ciphertext.
    EncryptECB(CV, CV);
    for (std::uint32_t i = 0; i < r; ++i) out[i] = in[i] ^ CV[i];
}

void TCrypt_blockcipher128::EncryptCBC(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    // For Size 20, one whole block runs as CBC and the 4 remaining bytes go through the tail.
    const std::size_t blocks = Size / kB;
    EncryptCBCBlocks(in, out, blocks);
    XorCBCTail(in + blocks * kB, out + blocks * kB, Size % kB);
}

void TCrypt_blockcipher128::DecryptCBC(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    const std::size_t blocks = Size / kB;
    DecryptCBCBlocks(in, out, blocks);
    XorCBCTail(in + blocks * kB, out + blocks * kB, Size % kB);
}

void TCrypt_blockcipher128::EncryptCFB8bit(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    std::uint8_t t[kB];
    for (std::uint32_t i = 0; i < Size; ++i) {
        // Each byte costs a full block encryption. CV shifts left one byte and takes in the
        // ciphertext byte.
        EncryptECB(CV, t);
        const auto c = static_cast<std::uint8_t>(in[i] ^ t[0]);
        std::memmove(CV, CV + 1, kB - 1);
        CV[kB - 1] = c;
        out[i] = c;
    }
    SecureFill(t, kB, 0);
}

void TCrypt_blockcipher128::DecryptCFB8bit(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    std::uint8_t t[kB];
    for (std::uint32_t i = 0; i < Size; ++i) {
        // The ciphertext byte is saved before out[i] may overwrite it in place, because it feeds
        // CV.
        const std::uint8_t b = in[i];
        EncryptECB(CV, t);
        out[i] = static_cast<std::uint8_t>(b ^ t[0]);
        std::memmove(CV, CV + 1, kB - 1);
        CV[kB - 1] = b;
    }
    SecureFill(t, kB, 0);
}

namespace {

// The key stream of a partial last block: CV already holds it.
void XorTail(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* keyStream, std::uint32_t r) {
    // Also serves whole blocks with r = 16.
    for (std::uint32_t i = 0; i < r; ++i) out[i] = in[i] ^ keyStream[i];
}

}  // namespace

void TCrypt_blockcipher128::EncryptCFBblock(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    const std::uint32_t blocks = Size / kB;
    for (std::uint32_t b = 0; b < blocks; ++b, in += kB, out += kB) {
        // CV becomes E(CV) ^ plain, which is the ciphertext itself, so it feeds the next block
        // directly.
        EncryptECB(CV, CV);
        XorBlock(CV, in, kB);
        std::memcpy(out, CV, kB);
    }
    // The loop has already moved in and out past the whole blocks. The tail leaves CV as the
    // keystream, and a following call continues from it.
    if (Size % kB > 0) {
        EncryptECB(CV, CV);
        XorTail(in, out, CV, Size % kB);
    }
}

void TCrypt_blockcipher128::DecryptCFBblock(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    const std::uint32_t blocks = Size / kB;
    std::uint8_t saved[kB];
    for (std::uint32_t b = 0; b < blocks; ++b, in += kB, out += kB) {
        // Saved before out is written, since in and out may be one buffer and this ciphertext
        // becomes the next CV.
        std::memcpy(saved, in, kB);
        EncryptECB(CV, CV);
        XorTail(saved, out, CV, kB);
        std::memcpy(CV, saved, kB);
    }
    if (Size % kB > 0) {
        EncryptECB(CV, CV);
        XorTail(in, out, CV, Size % kB);
    }
}

void TCrypt_blockcipher128::EncryptOFB(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    const std::uint32_t blocks = Size / kB;
    for (std::uint32_t b = 0; b < blocks; ++b, in += kB, out += kB) {
        // The keystream never depends on the data, which is why DecryptOFB just calls EncryptOFB.
        EncryptECB(CV, CV);
        XorTail(in, out, CV, kB);
    }
    if (Size % kB > 0) {
        EncryptECB(CV, CV);
        XorTail(in, out, CV, Size % kB);
    }
}

void TCrypt_blockcipher128::DecryptOFB(const void* InData, void* OutData, std::uint32_t Size) {
    EncryptOFB(InData, OutData, Size);
}

void TCrypt_blockcipher128::EncryptCTR(const void* InData, void* OutData, std::uint32_t Size) {
    RequireInitialized();
    const std::uint8_t* in = Bytes(InData);
    std::uint8_t* out = Bytes(OutData);
    const std::uint32_t blocks = Size / kB;
    std::uint8_t t[kB];
    for (std::uint32_t b = 0; b < blocks; ++b, in += kB, out += kB) {
        // The keystream goes to t so that CV stays the plain counter. A partial tail also
        // increments the counter, so a following call never reuses it.
        EncryptECB(CV, t);
        IncCounter();
        XorTail(in, out, t, kB);
    }
    if (Size % kB > 0) {
        EncryptECB(CV, t);
        IncCounter();
        XorTail(in, out, t, Size % kB);
    }
    SecureFill(t, kB, 0);
}

void TCrypt_blockcipher128::DecryptCTR(const void* InData, void* OutData, std::uint32_t Size) {
    EncryptCTR(InData, OutData, Size);
}

}  // namespace borvik
