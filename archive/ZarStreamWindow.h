#pragma once

#include "platform/Stream.h"

#include <cstdint>

namespace borvik::zar_detail {

// A read-only view of `length` bytes of another stream from `start`, so that
// an entry is inflated straight from the archive stream without a copy. The
// caller makes sure the range lies inside the stream.
class StreamWindow : public Stream {
public:
    StreamWindow(Stream& base, std::uint64_t start, std::uint64_t length);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }
    std::uint64_t Size() const override { return length_; }
    void SetSize(std::uint64_t size) override;
    const std::uint8_t* ReadSpan(std::size_t& count) override;
    std::size_t PreferredPiece() const override { return base_.PreferredPiece(); }

private:
    Stream& base_;
    std::uint64_t start_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
};

}  // namespace borvik::zar_detail
