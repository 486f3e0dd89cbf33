#pragma once

#include <string>

namespace borvik {

// Each pass phrase is read from the environment once a run, at its first use
// during start-up, and kept: a change of the environment later in the run must
// not change what the same value enciphers to.

// The document pass phrase: $BORVIK_DOCUMENT_PASSPHRASE when set and not empty,
// else the built-in default. Documents encrypted under one pass phrase cannot be
// read under another, so the value must stay the same for the life of a cabinet.
[[nodiscard]] std::string DocumentPassPhrase();
// The pass phrase of enciphered configuration values: $BORVIK_STRING_PASSPHRASE
// when set and not empty, else the built-in default.
[[nodiscard]] std::string StringPassPhrase();

}  // namespace borvik
