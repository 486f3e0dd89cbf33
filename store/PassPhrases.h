#pragma once

#include <string>

namespace borvik {

// The document pass phrase: $BORVIK_DOCUMENT_PASSPHRASE when set and not empty,
// else the built-in default. Documents encrypted under one pass phrase cannot be
// read under another, so the value must stay the same for the life of a cabinet.
[[nodiscard]] std::string DocumentPassPhrase();
// The pass phrase of enciphered configuration values: $BORVIK_STRING_PASSPHRASE
// when set and not empty, else the built-in default.
[[nodiscard]] std::string StringPassPhrase();

}  // namespace borvik
