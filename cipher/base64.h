#pragma once

// Base64 with the standard alphabet and "=" padding, no line breaks. The
// decoder never fails: it reads any text in groups of four characters.

#include <cstdint>
#include <string>

namespace borvik {

// Writes 4 * ((Size + 2) / 3) characters to pOutput and answers that count.
std::int32_t Base64Encode(const void* pInput, void* pOutput, std::int32_t Size);
std::string Base64EncodeStr(const std::string& Value);

// Decodes Size / 4 groups into pOutput (room for 3 * (Size / 4) bytes) and
// answers the bytes written.
std::int32_t Base64Decode(const void* pInput, void* pOutput, std::int32_t Size);
std::string Base64DecodeStr(const std::string& Value);

}  // namespace borvik
