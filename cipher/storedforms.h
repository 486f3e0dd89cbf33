#pragma once

// The two forms the cipher engine leaves at rest.
//
// Encrypted document file: AES-256 keyed with the SHA-256 digest of the pass
// phrase, CBC over the whole file from the initialisation vector E(0), the
// last L mod 16 bytes xored with the start of E(last chaining value). Same
// length as the plain file, nothing stored beside it.
//
// Enciphered configuration value: the same key derivation from the string
// pass phrase, 8-bit CFB from E(0), then Base64.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Stream.h"

namespace borvik {

// Keys every enciphered configuration value.
inline constexpr char STRING_ENCRYPTION_KEY[] = "borvik5826403195728";

// Encrypt (decrypt) Size bytes from In's position into Out's position, in
// chunks of 8192 bytes, with a fresh cipher keyed from PassPhrase; answer the
// bytes read. Sizes of 4 GiB and more run the same chain on, so no file is
// ever shortened. Errors of either stream and of the engine pass unchanged.
[[nodiscard]] std::uint64_t EncryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out,
                                                  std::uint64_t Size);
[[nodiscard]] std::uint64_t DecryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out,
                                                  std::uint64_t Size);

// The same over bytes held in memory.
[[nodiscard]] std::vector<std::uint8_t> EncryptDocumentBytes(const std::string& PassPhrase,
                                                             const std::vector<std::uint8_t>& Plain);
[[nodiscard]] std::vector<std::uint8_t> DecryptDocumentBytes(const std::string& PassPhrase,
                                                             const std::vector<std::uint8_t>& Encrypted);

// A configuration value and its stored text, each with a fresh cipher so that
// every value starts from the initialisation vector.
[[nodiscard]] std::string EncipherConfigValue(const std::string& PassPhrase, const std::string& Value);
[[nodiscard]] std::string DecipherConfigValue(const std::string& PassPhrase, const std::string& Text);

}  // namespace borvik
