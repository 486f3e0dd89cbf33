#pragma once

#include "platform/SafeFile.h"
#include "platform/Stream.h"

#include <cstdint>
#include <string>

namespace borvik {

// Write-only, front to back: what is written becomes the new content of
// `target` on Commit, and nothing of it does when Commit is never reached.
// `kind` says how a link at the target and a new file's mode are treated.
class ReplacementStream : public Stream {
public:
    explicit ReplacementStream(const std::string& target, SafeWriteTarget kind = SafeWriteTarget::Private)
        : writer_(target, kind)
    {
    }

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return written_; }
    // Only the current end is a valid position.
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override { return written_; }
    void SetSize(std::uint64_t size) override;
    std::size_t PreferredPiece() const override { return kFilePiece; }

    void Commit() { writer_.Commit(); }
    // Whether a write failed (a full disk), as against a failure of whatever fed it.
    bool WriteFailed() const { return writeFailed_; }

private:
    SafeFileWriter writer_;
    std::uint64_t written_ = 0;
    bool writeFailed_ = false;
};

}  // namespace borvik
