/*
 * Declares the SHA-256 hash object, whose running state lives in the protected fields between Init
 * and Final.
 */
#pragma once

// SHA-256 (FIPS 180-2).

#include <cstdint>
#include <string>

#include "cipher/cryptbase.h"

namespace borvik {

class TCrypt_sha256 : public TCrypt_hash {
public:
    static std::int32_t GetId() { return 28; }
    static std::string GetAlgorithm() { return "SHA256"; }
    static std::int32_t GetHashSize() { return 256; }
    static bool SelfTest();
    static TCrypt_hashclass Class() { return TCrypt_hashclass::Of<TCrypt_sha256>(); }

    TCrypt_sha256();
    ~TCrypt_sha256() override;

    TCrypt_hashclass ClassType() const override { return Class(); }

    void Init() override;
    // Raise ECrypt_hash "Hash not initialized" before Init.
    void Update(const void* Buffer, std::uint32_t Size) override;
    // Digest must hold 32 bytes.
    void Final(void* Digest) override;
    void Burn() override;

protected:
    // LenHi and LenLo together are the message length in bits as one 64-bit value, LenLo holding
    // the low word.
    std::uint32_t LenHi = 0;
    std::uint32_t LenLo = 0;
    // Count of bytes waiting in HashBuffer, from 0 to 63.
    std::uint32_t Index = 0;
    std::uint32_t CurrentHash[8] = {};
    std::uint8_t HashBuffer[64] = {};

private:
    // Folds the full HashBuffer into CurrentHash and resets Index.
    void Compress();
};

}  // namespace borvik
