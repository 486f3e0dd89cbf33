#pragma once

// Block ciphers and their chaining modes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/cryptbase.h"

namespace borvik {

enum class TCrypt_ciphermode : std::uint8_t {
    cmCBC = 0,
    cmCFB8bit = 1,
    cmCFBblock = 2,
    cmOFB = 3,
    cmCTR = 4,
};

// Routes Encrypt and Decrypt to the chaining mode; strings always use 8-bit
// cipher feedback followed by Base64.
class TCrypt_blockcipher : public TCrypt_cipher {
public:
    static std::int32_t GetBlockSize() { return -1; }

    TCrypt_ciphermode CipherMode() const { return fCipherMode; }
    void SetCipherMode(TCrypt_ciphermode mode) { fCipherMode = mode; }

    void Encrypt(const void* InData, void* OutData, std::uint32_t Size) override;
    void Decrypt(const void* InData, void* OutData, std::uint32_t Size) override;
    std::string EncryptString(const std::string& Str) override;
    std::string DecryptString(const std::string& Str) override;

    virtual void SetIV(const void* Value) = 0;
    virtual void GetIV(void* Value) = 0;
    // One block; In and Out may be the same buffer.
    virtual void EncryptECB(const void* InData, void* OutData) = 0;
    virtual void DecryptECB(const void* InData, void* OutData) = 0;

    virtual void EncryptCBC(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void DecryptCBC(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void EncryptCFB8bit(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void DecryptCFB8bit(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void EncryptCFBblock(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void DecryptCFBblock(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void EncryptOFB(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void DecryptOFB(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void EncryptCTR(const void* InData, void* OutData, std::uint32_t Size) = 0;
    virtual void DecryptCTR(const void* InData, void* OutData, std::uint32_t Size) = 0;

protected:
    // Builds the key schedule; reached only through Init with a checked size.
    virtual void InitKey(const void* Key, std::uint32_t Size) = 0;

private:
    TCrypt_ciphermode fCipherMode = TCrypt_ciphermode::cmCBC;
};

// The modes for a 128-bit block: initialisation vector IV and chaining value CV.
class TCrypt_blockcipher128 : public TCrypt_blockcipher {
public:
    static constexpr std::uint32_t kBlockBytes = 16;
    static std::int32_t GetBlockSize() { return 128; }

    TCrypt_blockcipher128();
    ~TCrypt_blockcipher128() override;

    // With no InitVector the IV is the encryption of the zero block under the key.
    void Init(const void* Key, std::uint32_t Size, const void* InitVector) override;
    void Burn() override;
    void Reset() override;
    void SetIV(const void* Value) override;
    // The current chaining value, not the last IV set.
    void GetIV(void* Value) override;

    void EncryptCBC(const void* InData, void* OutData, std::uint32_t Size) override;
    void DecryptCBC(const void* InData, void* OutData, std::uint32_t Size) override;
    void EncryptCFB8bit(const void* InData, void* OutData, std::uint32_t Size) override;
    void DecryptCFB8bit(const void* InData, void* OutData, std::uint32_t Size) override;
    void EncryptCFBblock(const void* InData, void* OutData, std::uint32_t Size) override;
    void DecryptCFBblock(const void* InData, void* OutData, std::uint32_t Size) override;
    void EncryptOFB(const void* InData, void* OutData, std::uint32_t Size) override;
    void DecryptOFB(const void* InData, void* OutData, std::uint32_t Size) override;
    void EncryptCTR(const void* InData, void* OutData, std::uint32_t Size) override;
    void DecryptCTR(const void* InData, void* OutData, std::uint32_t Size) override;

    // Adds 1 to CV as a 128-bit big-endian counter.
    void IncCounter();

protected:
    // Whole CBC blocks; CV runs on. A cipher with a faster path overrides these.
    virtual void EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
    virtual void DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);

    std::uint8_t IV[16];
    std::uint8_t CV[16];

private:
    void RequireInitialized() const;
    void XorCBCTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t r);
};

}  // namespace borvik
