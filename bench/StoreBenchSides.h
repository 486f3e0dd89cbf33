#pragma once

// The two sides of the store benchmark, each run in a process of its own:
// ours (storing a document and making a working copy of it through the
// store) and the bare steps on the same file.

#include <cstddef>
#include <string>

namespace borvik::bench {

// Ends the process with a message: the benchmark cannot go on.
[[noreturn]] void Die(const std::string& what);

// Writes `size` bytes of text-like words (kind 0) or random bytes (kind 1).
void WriteSource(const std::string& path, int kind, std::size_t size);

// Whether the two files hold the same bytes, compared piece by piece.
[[nodiscard]] bool SameContent(const std::string& a, const std::string& b);

// A side's process: each 'r' on standard input runs one call of `side`
// ("store" or "bare") for the flag combination `flags` on `source`, checks
// the working copy byte for byte and answers "<seconds> <peak bytes>
// <bytes before the first call>" or "error".
int RunWorker(const std::string& side, const std::string& source, const std::string& dir, int flags);

}  // namespace borvik::bench
