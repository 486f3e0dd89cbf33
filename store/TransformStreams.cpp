#include "store/TransformStreams.h"

#include <algorithm>
#include <cstring>

namespace borvik {

namespace {

constexpr std::size_t kChunkSize = std::size_t {1} << 20;

}  // namespace

ChunkedMemoryStream::ChunkedMemoryStream(std::uint64_t limit) : limit_(limit) {}

void ChunkedMemoryStream::Reserve(std::uint64_t size)
{
    if (size > limit_)
        throw StreamError("Stream write error: the content would reach " + std::to_string(limit_ + 1) + " bytes");
    while (static_cast<std::uint64_t>(chunks_.size()) * kChunkSize < size)
        chunks_.emplace_back(kChunkSize);
}

std::size_t ChunkedMemoryStream::Read(void* buffer, std::size_t count)
{
    if (position_ >= size_)
        return 0;
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - position_));
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t done = 0; done < n;) {
        const std::uint64_t at = position_ + done;
        const auto& chunk = chunks_[static_cast<std::size_t>(at / kChunkSize)];
        const auto offset = static_cast<std::size_t>(at % kChunkSize);
        const std::size_t step = std::min(n - done, kChunkSize - offset);
        std::memcpy(out + done, chunk.data() + offset, step);
        done += step;
    }
    position_ += n;
    return n;
}

std::size_t ChunkedMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    if (position_ > size_)
        SetSize(position_);  // the gap reads as zeros
    const std::uint64_t end = position_ + count;
    Reserve(end);
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    for (std::size_t done = 0; done < count;) {
        const std::uint64_t at = position_ + done;
        auto& chunk = chunks_[static_cast<std::size_t>(at / kChunkSize)];
        const auto offset = static_cast<std::size_t>(at % kChunkSize);
        const std::size_t step = std::min(count - done, kChunkSize - offset);
        std::memcpy(chunk.data() + offset, in + done, step);
        done += step;
    }
    position_ = end;
    size_ = std::max(size_, end);
    return count;
}

void ChunkedMemoryStream::SetSize(std::uint64_t size)
{
    if (size > size_) {
        Reserve(size);
        // Pieces are reused after shrinking, so clear what becomes visible again.
        for (std::uint64_t at = size_; at < size;) {
            auto& chunk = chunks_[static_cast<std::size_t>(at / kChunkSize)];
            const auto offset = static_cast<std::size_t>(at % kChunkSize);
            const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kChunkSize - offset));
            std::memset(chunk.data() + offset, 0, step);
            at += step;
        }
    } else {
        chunks_.resize(static_cast<std::size_t>((size + kChunkSize - 1) / kChunkSize));
    }
    size_ = size;
    position_ = std::min(position_, size_);
}

void ChunkedMemoryStream::WriteTo(SafeFileWriter& writer) const
{
    std::uint64_t left = size_;
    for (const auto& chunk : chunks_) {
        if (left == 0)
            break;
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        writer.Write(chunk.data(), step);
        left -= step;
    }
}

std::size_t ReplacementStream::Read(void* /*buffer*/, std::size_t /*count*/)
{
    throw StreamError("Stream read error");
}

std::size_t ReplacementStream::Write(const void* buffer, std::size_t count)
{
    writer_.Write(buffer, count);
    written_ += count;
    return count;
}

void ReplacementStream::Seek(std::uint64_t position)
{
    if (position != written_)
        throw StreamError("Unable to write to file \"" + writer_.Target() + "\"");
}

void ReplacementStream::SetSize(std::uint64_t size)
{
    if (size != written_)
        throw StreamError("Unable to write to file \"" + writer_.Target() + "\"");
}

}  // namespace borvik
