/*
 * Serves a range of another stream as a read-only stream of its own, with positions counted from
 * the range's start. Reads and spans are cut off at the range's end, and writing or resizing
 * raises StreamError.
 */
#include "archive/ZarStreamWindow.h"

#include <algorithm>

namespace borvik::zar_detail {

StreamWindow::StreamWindow(Stream& base, std::uint64_t start, std::uint64_t length)
    : base_(base), start_(start), length_(length)
{
}

std::size_t StreamWindow::Read(void* buffer, std::size_t count)
{
    // At or past the end, nothing is read.
    if (position_ >= length_)
        return 0;
    auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - position_));
    // The base is sought before each read, so its own position between reads does not matter.
    base_.Seek(start_ + position_);
    std::size_t got = base_.Read(buffer, wanted);
    position_ += got;
    return got;
}

const std::uint8_t* StreamWindow::ReadSpan(std::size_t& count)
{
    // Past the end the count becomes 0.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, position_ < length_ ? length_ - position_ : 0));
    base_.Seek(start_ + position_);
    return base_.ReadSpan(count);
}

std::size_t StreamWindow::Write(const void*, std::size_t)
{
    throw StreamError("Stream write error");
}

void StreamWindow::SetSize(std::uint64_t)
{
    throw StreamError("Stream write error");
}

}  // namespace borvik::zar_detail
