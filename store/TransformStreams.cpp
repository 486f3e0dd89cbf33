/*
 * Makes ReplacementStream strictly append-only. Reads always raise, and seeking or resizing is
 * accepted only at the current end, so callers can merely confirm where they are.
 */
#include "store/TransformStreams.h"

namespace borvik {

std::size_t ReplacementStream::Read(void* /*buffer*/, std::size_t /*count*/)
{
    throw StreamError("Stream read error");
}

std::size_t ReplacementStream::Write(const void* buffer, std::size_t count)
{
    try {
        writer_.Write(buffer, count);
    } catch (...) {
        // Marked before rethrowing; written_ is not advanced.
        writeFailed_ = true;
        throw;
    }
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
