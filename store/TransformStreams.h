#pragma once

#include "platform/SafeFile.h"
#include "platform/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace borvik {

// A stream in memory made of fixed-size pieces, so that growing it never
// needs a second copy of everything held so far. It refuses to grow past
// `limit` bytes.
class ChunkedMemoryStream : public Stream {
public:
    explicit ChunkedMemoryStream(std::uint64_t limit);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }
    std::uint64_t Size() const override { return size_; }
    void SetSize(std::uint64_t size) override;

    // The whole content, in order.
    void WriteTo(SafeFileWriter& writer) const;

private:
    void Reserve(std::uint64_t size);

    std::vector<std::vector<std::uint8_t>> chunks_;
    std::uint64_t limit_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// Write-only, front to back: what is written becomes the new content of
// `target` on Commit, and nothing of it does when Commit is never reached.
class ReplacementStream : public Stream {
public:
    explicit ReplacementStream(const std::string& target, SafeWriteTarget kind = SafeWriteTarget::Private)
        : writer_(target, kind) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return written_; }
    // Only the current end is a valid position.
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override { return written_; }
    void SetSize(std::uint64_t size) override;

    void Commit() { writer_.Commit(); }

private:
    SafeFileWriter writer_;
    std::uint64_t written_ = 0;
};

}  // namespace borvik
