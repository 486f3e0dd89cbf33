#include "archive/ZarStreams.h"

#include "archive/ZarReadAhead.h"
#include "platform/WorkPulse.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace borvik {

namespace zar_detail {

namespace {

constexpr int kWindowBits = 15;
constexpr std::size_t kInflateStage = 64 * 1024;
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kDeflateOut = 256 * 1024;
constexpr int kMemLevel = 8;

class DeflateState {
public:
    DeflateState()
    {
        int rc = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (rc != Z_OK)
            throw StreamError("Unable to start zlib compression");
    }
    ~DeflateState() { deflateEnd(&z); }
    DeflateState(const DeflateState&) = delete;
    DeflateState& operator=(const DeflateState&) = delete;

    z_stream z {};
};

class InflateState {
public:
    InflateState()
    {
        int rc = inflateInit2(&z, kWindowBits);
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (rc != Z_OK)
            throw StreamError("Unable to start zlib decompression");
    }
    ~InflateState() { inflateEnd(&z); }
    InflateState(const InflateState&) = delete;
    InflateState& operator=(const InflateState&) = delete;

    z_stream z {};
};

}  // namespace

DeflateResult DeflateLoop(Stream& input, Stream& output, const StepProc& onStep, std::int64_t limit)
{
    DeflateResult result;
    input.Seek(0);
    const std::uint64_t size = input.Size();
    DeflateState state;
    z_stream& z = state.z;
    std::vector<std::uint8_t> outBuffer(onStep ? MAX_OUT_BUF_SIZE : kDeflateOut);
    std::uint8_t* out = outBuffer.data();
    const std::size_t outSize = outBuffer.size();
    // Hands deflate what it has of the input; answers false when the output
    // would pass the limit, with the last return value in `rc`.
    auto deflateAll = [&](int flush, int& rc) {
        do {
            z.next_out = out;
            z.avail_out = static_cast<uInt>(outSize);
            rc = deflate(&z, flush);
            WorkPulse();
            std::size_t have = outSize - z.avail_out;
            if (have > 0) {
                if (static_cast<std::int64_t>(have) > limit - result.written) {
                    result.exceededLimit = true;
                    return false;
                }
                output.WriteBuffer(out, have);
                result.written += static_cast<std::int64_t>(have);
            }
        } while (z.avail_out == 0);
        return true;
    };

    const std::size_t blockSize = std::max(kReadBlock, input.PreferredPiece());
    if (!onStep && size >= kBackgroundDigestFrom) {
        // Large input without a progress handler: a helper reads and digests
        // the blocks ahead, so reading (and whatever the input does as it is
        // read) runs beside the deflating. Deflate's output does not depend
        // on how its input is cut.
        ReadAhead ahead(input, size, blockSize, 4);
        for (std::uint64_t consumed = 0; consumed < size;) {
            std::size_t length = 0;
            const std::uint8_t* block = ahead.Next(length);
            if (block == nullptr)
                throw StreamError("Stream read error");
            z.next_in = const_cast<std::uint8_t*>(block);
            z.avail_in = static_cast<uInt>(length);
            consumed += length;
            int rc = Z_OK;
            if (!deflateAll(consumed >= size ? Z_FINISH : Z_NO_FLUSH, rc))
                return result;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                break;
        }
        result.inputDigest = ahead.Final();
        return result;
    }

    // The input is read in large blocks straight into the digest's own
    // chunks, so nothing is copied for the digest, and handed to deflate in
    // 1024-byte steps. Without a progress handler nobody can tell the steps
    // apart, and deflate's output does not depend on them, so whole blocks go
    // at once. A block goes to the digest once deflate is done with it.
    StreamingMd5 digest(size >= kBackgroundDigestFrom, blockSize, 4);
    std::uint8_t* block = nullptr;
    std::size_t blockLength = 0;
    std::size_t blockUsed = 0;
    std::uint64_t consumed = 0;

    while (consumed < size) {
        if (blockUsed == blockLength) {
            if (block != nullptr)
                digest.Commit(blockLength);
            std::size_t room = 0;
            block = digest.Stage(room);
            auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room, size - consumed));
            blockLength = input.ReadUpTo(block, wanted);
            blockUsed = 0;
            if (blockLength < wanted)
                throw StreamError("Stream read error");  // the input shrank while being read
        }
        std::size_t step = onStep ? std::min(MAX_IN_BUF_SIZE, blockLength - blockUsed) : blockLength - blockUsed;
        z.next_in = block + blockUsed;
        z.avail_in = static_cast<uInt>(step);
        blockUsed += step;
        consumed += step;
        int flush = consumed >= size ? Z_FINISH : Z_NO_FLUSH;

        int rc = Z_OK;
        if (!deflateAll(flush, rc))
            return result;

        if (onStep)
            onStep(static_cast<std::int64_t>(size), static_cast<std::int64_t>(consumed));
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
    if (block != nullptr)
        digest.Commit(blockLength);
    result.inputDigest = digest.Final();
    return result;
}

namespace {

// Where inflated bytes go. Room answers space to inflate into, Done takes
// what was inflated there.
class InflateSink {
public:
    virtual ~InflateSink() = default;
    virtual std::uint8_t* Room(std::size_t& capacity) = 0;
    virtual void Done(std::size_t count) = 0;
    // Everything produced so far reaches the output.
    virtual void Flush() {}
};

// Through a staging area of our own, written out when full: no digest.
class StagedSink : public InflateSink {
public:
    explicit StagedSink(Stream& output) : output_(output), stage_(kInflateStage) {}
    std::uint8_t* Room(std::size_t& capacity) override
    {
        if (filled_ == stage_.size())
            Flush();
        capacity = stage_.size() - filled_;
        return stage_.data() + filled_;
    }
    void Done(std::size_t count) override { filled_ += count; }
    void Flush() override
    {
        output_.WriteBuffer(stage_.data(), filled_);
        filled_ = 0;
    }

private:
    Stream& output_;
    std::vector<std::uint8_t> stage_;
    std::size_t filled_ = 0;
};

// Into the digest's own chunks, so the bytes are not copied for it. When
// `forward`, the digest's helper writes the output too, beside the inflating;
// otherwise each chunk is written out here.
class DigestSink : public InflateSink {
public:
    DigestSink(Stream& output, StreamingMd5& digest, bool forward) : output_(output), digest_(digest), forward_(forward)
    {
        if (forward_)
            digest_.ForwardTo(output_);
    }
    std::uint8_t* Room(std::size_t& capacity) override
    {
        if (stage_ == nullptr || filled_ == capacity_)
            Flush();
        capacity = capacity_ - filled_;
        return stage_ + filled_;
    }
    void Done(std::size_t count) override { filled_ += count; }
    void Flush() override
    {
        if (filled_ > 0) {
            if (!forward_)
                output_.WriteBuffer(stage_, filled_);
            digest_.Commit(filled_);
        }
        stage_ = digest_.Stage(capacity_);
        filled_ = 0;
    }

private:
    Stream& output_;
    StreamingMd5& digest_;
    bool forward_;
    std::uint8_t* stage_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t filled_ = 0;
};

// Straight into the output's own memory, as one long run like a one-shot
// call, the digest reading it where it lies. Before the output may move its
// memory the digest catches up.
class SpanSink : public InflateSink {
public:
    static constexpr std::size_t kPiece = std::size_t {1} << 20;

    SpanSink(Stream& output, StreamingMd5& digest, std::uint8_t* first) : output_(output), digest_(digest), span_(first) {}
    std::uint8_t* Room(std::size_t& capacity) override
    {
        if (span_ == nullptr) {
            if (output_.WriteSpanRoom() < kPiece)
                digest_.Drain();
            span_ = output_.WriteSpan(kPiece);
            if (span_ == nullptr)
                throw StreamError("Stream write error");
        }
        capacity = kPiece;  // pieces the digest can start on while the next is inflated
        return span_;
    }
    void Done(std::size_t count) override
    {
        output_.CommitWrite(count);
        digest_.Refer(span_, count);
        span_ = nullptr;
    }

private:
    Stream& output_;
    StreamingMd5& digest_;
    std::uint8_t* span_;
};

}  // namespace

std::int64_t InflateLoop(Stream& input, Stream& output, const StepProc& onStep, StreamingMd5* digest,
                         std::uint64_t most)
{
    InflateState state;
    z_stream& z = state.z;
    std::int64_t written = 0;

    // A progress handler must see the output as it grows: each step is
    // written out before the handler is called. Without one the output's own
    // memory is inflated into where it has some, else the digest's helper
    // writes the output beside the inflating.
    std::unique_ptr<InflateSink> sink;
    if (digest == nullptr) {
        sink = std::make_unique<StagedSink>(output);
    } else if (onStep) {
        sink = std::make_unique<DigestSink>(output, *digest, false);
    } else if (std::uint8_t* first = output.WriteSpan(SpanSink::kPiece)) {
        sink = std::make_unique<SpanSink>(output, *digest, first);
    } else {
        sink = std::make_unique<DigestSink>(output, *digest, true);
    }

    // Once `most` bytes are out, one more byte from inflate is one too many:
    // it is asked into a byte of its own, never into the output. Answers
    // inflate's return value when nothing more came.
    auto beyondTheMost = [&](int flush) {
        std::uint8_t probe = 0;
        z.next_out = &probe;
        z.avail_out = 1;
        const int rc = inflate(&z, flush);
        if (z.avail_out == 0)
            throw StreamError("entry content passes " + std::to_string(most) + " bytes");
        return rc;
    };

    // Hands inflate what it has of the input; answers its last return value.
    auto inflateAll = [&](int flush) {
        int rc = Z_OK;
        do {
            const std::uint64_t left = most - static_cast<std::uint64_t>(written);
            if (left == 0)
                return beyondTheMost(flush);
            std::size_t capacity = 0;
            std::uint8_t* room = sink->Room(capacity);
            capacity = std::min<std::size_t>({capacity, std::numeric_limits<uInt>::max(),
                                              static_cast<std::size_t>(std::min<std::uint64_t>(left, SIZE_MAX))});
            z.next_out = room;
            z.avail_out = static_cast<uInt>(capacity);
            rc = inflate(&z, flush);
            WorkPulse();
            const std::size_t produced = capacity - z.avail_out;
            sink->Done(produced);
            written += static_cast<std::int64_t>(produced);
        } while (rc != Z_STREAM_END && z.avail_out == 0);
        return rc;
    };

    input.Seek(0);
    const std::uint64_t size = input.Size();
    // Without a progress handler nobody can tell the steps apart, so the
    // input goes to inflate in larger steps, straight from the stream's own
    // memory where it has some. Inflate's output does not depend on the steps.
    std::size_t direct = onStep ? 0 : static_cast<std::size_t>(size);
    const std::uint8_t* span = direct > 0 ? input.ReadSpan(direct) : nullptr;
    if (span != nullptr && direct == size) {
        constexpr std::size_t kMaxStep = std::size_t {1} << 30;  // what one call of inflate may be handed
        for (std::size_t done = 0; done < direct;) {
            const std::size_t step = std::min(kMaxStep, direct - done);
            z.next_in = const_cast<std::uint8_t*>(span + done);
            z.avail_in = static_cast<uInt>(step);
            done += step;
            const int rc = inflateAll(done == direct ? Z_FINISH : Z_SYNC_FLUSH);
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                break;
        }
        input.Seek(size);
        sink->Flush();
        return written;
    }

    std::vector<std::uint8_t> in(onStep ? MAX_IN_BUF_SIZE : std::max(kReadBlock, input.PreferredPiece()));
    while (input.Position() < size) {
        std::size_t got = input.ReadUpTo(in.data(), in.size());
        if (got == 0)
            throw StreamError("Stream read error");
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(got);
        const int rc = inflateAll(input.Position() >= size ? Z_FINISH : Z_SYNC_FLUSH);
        if (onStep) {
            sink->Flush();  // a progress handler sees everything inflated so far
            onStep(static_cast<std::int64_t>(size), static_cast<std::int64_t>(input.Position()));
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
    sink->Flush();
    return written;
}

}  // namespace zar_detail

Md5Digest StreamMD5(Stream& stream)
{
    // Larger blocks than the archive's steps; the digest does not depend on them.
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::uint8_t> block(kBlock);
    Md5 digest;
    stream.Seek(0);
    for (;;) {
        std::size_t got = stream.ReadUpTo(block.data(), kBlock);
        if (got > 0)
            digest.Update(block.data(), got);
        if (got < kBlock)
            break;
    }
    return digest.Final();
}

std::int32_t CompressStream(Stream& input, Stream& output)
{
    auto result = zar_detail::DeflateLoop(input, output, {}, ZAR_MAX_COMPRESSED_SIZE);
    if (result.exceededLimit)
        throw StreamError("Compressed data would reach 2 GiB; it cannot be stored");
    return static_cast<std::int32_t>(result.written);
}

std::int32_t ExtractStream(Stream& input, Stream& output)
{
    std::int64_t written = zar_detail::InflateLoop(input, output, {});
    if (written > std::numeric_limits<std::int32_t>::max())
        throw StreamError("Inflated data reaches 2 GiB; its size cannot be answered");
    return static_cast<std::int32_t>(written);
}

}  // namespace borvik
