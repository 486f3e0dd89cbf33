#pragma once

// The Rijndael block operations on the CPU's AES instructions. Round keys are
// the rows of the portable key schedule (each row's first four words, in
// memory order, are the round key's bytes), so both paths share one schedule.

#include <cstddef>
#include <cstdint>

namespace borvik::aesni {

using RoundKeys = const std::uint32_t (*)[8];

// True when this CPU has the AES instructions; the routines below may be
// called only then. rounds is 10, 12 or 14.
bool Supported();

void EncryptBlock(RoundKeys rk, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out);
// drk: the round keys of the equivalent inverse cipher.
void DecryptBlock(RoundKeys drk, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out);

// Whole CBC blocks; cv (16 bytes) runs on. in and out may be the same buffer.
void EncryptCBC(RoundKeys rk, std::uint32_t rounds, std::uint8_t* cv, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void DecryptCBC(RoundKeys drk, std::uint32_t rounds, std::uint8_t* cv, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);

}  // namespace borvik::aesni
