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

// MD5 of bytes as they are produced. For large content the digest runs on a
// helper thread, beside the zlib work on the caller's thread, so that
// unpacking a large entry costs little more than inflating it. The events
// still run on the caller's thread.
// Below this many bytes a helper thread for the digest is not worth starting.
constexpr std::uint64_t kBackgroundDigestFrom = 256 * 1024;
constexpr std::size_t kDigestChunk = 256 * 1024;

class StreamingMd5 {
public:
    // `chunkSize` bytes go to the helper at a time, with `chunkCount` chunks
    // in turn so that neither side waits for the other.
    explicit StreamingMd5(bool background, std::size_t chunkSize = kDigestChunk, std::size_t chunkCount = 4);
    ~StreamingMd5();
    StreamingMd5(const StreamingMd5&) = delete;
    StreamingMd5& operator=(const StreamingMd5&) = delete;

    void Update(const std::uint8_t* data, std::size_t count);
    // Digests bytes that stay where they are, without copying them: they
    // must neither change nor move until Drain or Final has returned.
    void Refer(const std::uint8_t* data, std::size_t count);
    // Waits until the helper has digested everything handed to it so far;
    // raises what it raised, if anything.
    void Drain();

    // From now on every byte, once handed over, is also written to
    // `target`, in order; with helper threads the writes run on one of their
    // own, beside the digest and the work on the caller's thread, which must
    // leave `target` alone until Final. A failed write is raised on the
    // caller's thread, at the latest by Final. Call before anything is
    // handed over.
    void ForwardTo(Stream& target);

    // Room for the caller to produce bytes in place, saving a copy: fill up
    // to `capacity` bytes at the answer, then Commit how many were filled.
    // Nothing else may be called in between.
    [[nodiscard]] std::uint8_t* Stage(std::size_t& capacity);
    void Commit(std::size_t count);
    // Waits for the helper to catch up; raises what it raised, if anything.
    [[nodiscard]] Md5Digest Final();

private:
    struct Chunk {
        ByteBuffer bytes;  // pages of its own, handed back when the digest goes
        std::size_t size = 0;
        std::size_t used = 0;
    };

    // Work for the helper: a chunk of ours, or bytes referred to.
    struct Job {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::size_t chunk = kNoChunk;
    };
    static constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);

    // The chunk being filled, its memory made on first use.
    Chunk& Filling();
    // The helpers: one digests, one writes what is forwarded.
    void RunDigest();
    void RunWrites();
    template <typename Work>
    void RunJobs(std::deque<Job>& jobs, const Work& work);
    // Called by a helper, the lock held: the chunk is done with by one more.
    void Release(std::size_t chunk);
    void Queue();
    void Stop();

    Md5 md5_;
    Stream* forward_ = nullptr;
    bool background_;
    std::vector<Chunk> chunks_;
    std::vector<std::uint8_t> stage_;  // for Stage when digesting directly
    std::size_t filling_ = 0;        // the chunk Update copies into
    std::deque<Job> queued_;         // waiting for the digest, in order
    std::deque<Job> writes_;         // waiting to be written, in order
    std::vector<int> users_;         // per chunk: helpers still to finish with it
    std::vector<std::size_t> free_;  // chunks ready to be filled
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;
    std::thread writer_;
};

}  // namespace borvik::zar_detail
