#pragma once

#include <cstdint>
#include <string>

namespace borvik {

// Every in-place transform writes its result to a fresh file beside the
// original and replaces the original only once the result is complete (and,
// for a container, its digest checked). Files this large are refused before
// anything is read: their byte counts do not fit the stored forms.
constexpr std::uint64_t kMaxTransformSize = 0xFFFFFFFFull;  // 4 GiB - 1

// Replace the file's content by its encrypted (decrypted) form under the pass
// phrase Key. Answer true; failures raise and leave the file as it was. An
// empty Key (no document pass phrase set) raises before anything is read.
bool EncryptFile(const std::string& Key, const std::string& FileName);
bool DecryptFile(const std::string& Key, const std::string& FileName);

// Replaces the file by a container holding it as its one entry. Answers true;
// failures raise and leave the file as it was.
bool CompressFile(const std::string& FileName);

// Replaces a container file by the content of its first entry. Answers false,
// leaving the file as it was, on any failure; never raises.
[[nodiscard]] bool DecompressFile(const std::string& FileName);

}  // namespace borvik
