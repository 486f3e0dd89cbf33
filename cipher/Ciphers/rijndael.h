#pragma once

// Rijndael with a 128-bit block: AES for keys of 128, 192 and 256 bits.
// Shorter keys are padded with zero bytes to the next of these lengths.

#include <cstdint>
#include <string>

#include "cipher/blockciphers.h"

namespace borvik {

class TCrypt_rijndael : public TCrypt_blockcipher128 {
public:
    static constexpr std::uint32_t BC = 4;
    static constexpr std::uint32_t MAXBC = 8;
    static constexpr std::uint32_t MAXKC = 8;
    static constexpr std::uint32_t MAXROUNDS = 14;

    // Which block implementation an object uses. Both give the same bytes.
    enum class BlockPath { Table, AesNi };

    static std::int32_t GetId() { return 9; }
    static std::string GetAlgorithm() { return "Rijndael"; }
    static std::int32_t GetMaxKeySize() { return 256; }
    static bool SelfTest();

    // True when this CPU has the AES instructions.
    static bool HardwareAvailable();

    // A new object uses the AES instructions when the CPU has them.
    TCrypt_rijndael();
    ~TCrypt_rijndael() override;

    TCrypt_cipherinfo ClassType() const override;

    void Burn() override;
    void EncryptECB(const void* InData, void* OutData) override;
    void DecryptECB(const void* InData, void* OutData) override;

    BlockPath Path() const { return path_; }
    // Chooses the implementation; answers false (and changes nothing) when
    // AesNi is asked for on a CPU without it.
    [[nodiscard]] bool SetPath(BlockPath path);

    std::uint32_t NumRounds() const { return numRounds_; }

protected:
    void InitKey(const void* Key, std::uint32_t Size) override;
    void EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;

    // Round keys: row r holds round key r in its first BC words; each word's
    // bytes in memory order are one column of the round key.
    std::uint32_t rk[MAXROUNDS + 1][MAXBC];
    // Round keys of the equivalent inverse cipher.
    std::uint32_t drk[MAXROUNDS + 1][MAXBC];

private:
    std::uint32_t numRounds_ = 0;
    BlockPath path_;
};

}  // namespace borvik
