#pragma once

#include "platform/ByteBuffer.h"
#include "platform/Md5.h"
#include "platform/Stream.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace borvik::zar_detail {

// Reads `size` bytes of a stream ahead, block after block, on a helper thread
// and digests each block there, so that reading (and whatever the stream does
// as it is read, such as encrypting) and the digest run beside the caller's
// work on the blocks before. The stream belongs to the helper until the
// object goes; nothing else may touch it meanwhile.
class ReadAhead {
public:
    ReadAhead(Stream& input, std::uint64_t size, std::size_t blockSize, std::size_t blockCount);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block and its length, 0 once all `size` bytes were handed out;
    // it stays the caller's until the next call. Raises what reading raised,
    // and "Stream read error" for a stream that ends sooner than `size`.
    const std::uint8_t* Next(std::size_t& length);
    // The digest of all `size` bytes, those not asked for included.
    [[nodiscard]] Md5Digest Final();

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void Run();
    // Reads and digests one block; answers false after the last.
    bool Fill(std::size_t index);

    Stream& input_;
    std::uint64_t left_;  // still to be read, by whoever reads
    Md5 md5_;
    std::vector<ByteBuffer> blocks_;
    std::vector<std::size_t> lengths_;
    std::deque<std::size_t> ready_;
    std::vector<std::size_t> free_;
    std::size_t held_ = kNone;  // the block the caller has
    bool finished_ = false;     // everything is read
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;
};

}  // namespace borvik::zar_detail
