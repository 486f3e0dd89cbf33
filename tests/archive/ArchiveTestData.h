#pragma once

#include "IndependentZar.h"
#include "platform/Stream.h"

#include <cstdint>
#include <random>
#include <string>

namespace borvik::test {

// Deterministic bytes: `text` repeats words so that deflate has work to do;
// otherwise the bytes are noise that does not compress.
inline indep::Bytes MakeBytes(std::size_t size, std::uint32_t seed, bool text)
{
    std::mt19937 random(seed);
    indep::Bytes out(size);
    static const char* words[] = {"cabinet ", "folder ", "document ", "history ", "version ", "zlib ", "\n"};
    std::size_t at = 0;
    while (at < size) {
        if (text) {
            const char* word = words[random() % 7];
            for (const char* c = word; *c && at < size; ++c)
                out[at++] = static_cast<std::uint8_t>(*c);
        } else {
            out[at++] = static_cast<std::uint8_t>(random());
        }
    }
    return out;
}

inline void WriteBytes(const std::string& path, const indep::Bytes& bytes)
{
    FileStream file(path, FileStream::Mode::Create);
    if (!bytes.empty())
        file.WriteBuffer(bytes.data(), bytes.size());
}

inline indep::Bytes ReadBytes(const std::string& path)
{
    MemoryStream stream;
    stream.LoadFromFile(path);
    return stream.TakeBytes();
}

// A stream that refuses every write past `limit` bytes, as a full disk does.
class FailingStream : public MemoryStream {
public:
    explicit FailingStream(std::uint64_t limit) : limit_(limit) {}
    std::size_t Write(const void* buffer, std::size_t count) override
    {
        if (Position() >= limit_)
            return 0;
        std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(count, limit_ - Position()));
        return MemoryStream::Write(buffer, allowed);
    }

private:
    std::uint64_t limit_;
};

}  // namespace borvik::test
