#pragma once

// The steps the in-place transforms and the storing of a body share. Each
// step shows the progress window and the hourglass while it runs and hides
// them again however it ends.

#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace borvik {

// Shows the progress window with its text and the file's size as its maximum;
// hides it and sets the arrow cursor however the step ends.
class ProgressScope {
public:
    ProgressScope(const std::string& what, const std::string& fileName);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

// Bytes handed on to whoever writes them out.
using TransformResult = std::function<void(const std::vector<std::uint8_t>&)>;

enum class CipherDirection { Encrypt, Decrypt };

// Reads the file whole, encrypts or decrypts it under Key and hands the
// result to `deliver` before the progress window goes. Raises when the file
// cannot be read, is 4 GiB or more, or does not fit in memory.
void RunCipherStep(CipherDirection direction, const std::string& Key, const std::string& FileName,
                   const TransformResult& deliver);

// Builds the container holding FileName as its one entry and writes it to
// `out` from its start. Answers what the writer answers.
[[nodiscard]] bool RunCompressStep(const std::string& FileName, Stream& out);

// The size of an existing file, refused with a clear error from 4 GiB on.
[[nodiscard]] std::uint64_t CheckedTransformSize(const std::string& FileName, std::uint64_t size);

// Runs `work`, turning an allocation failure into a clear error naming the file.
void WithMemoryGuard(const std::string& FileName, const std::function<void()>& work);

}  // namespace borvik
