/*
 * Checks the zlib stream helpers against an independent zlib and MD5. CompressStream and
 * ExtractStream are compared with one-shot deflate and inflate, and StreamMD5 and StreamingMd5 are
 * compared with a separate digest. DeflateLoop is driven directly to test its size limit, its
 * 1024-byte progress steps and the errors it passes on from reading. StreamWindow is checked as a
 * read-only view over a range of another stream. Sizes sit on and around step and block lengths,
 * so off-by-one errors at those edges show up.
 */
#include "ArchiveTestData.h"
#include "IndependentZar.h"
#include "archive/ZarStreamWindow.h"
#include "archive/ZarStreams.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

using test::MakeBytes;
using test::indep::Bytes;

TEST(ZarStreams, CompressStreamIsReadByZlibsOneShotInflate)
{
    // Sizes 1023, 1024 and 1025 sit either side of the 1024-byte read step, so a lost or doubled
    // final step would change the output.
    for (std::size_t size : {1u, 1023u, 1024u, 1025u, 50000u, 400000u}) {
        for (bool text : {true, false}) {
            Bytes raw = MakeBytes(size, static_cast<std::uint32_t>(size), text);
            MemoryStream input(raw);
            input.Seek(input.Size());  // the routine starts from 0 whatever the position
            MemoryStream output;
            output.WriteBuffer("pre", 3);  // and writes at the output's position
            std::int32_t written = CompressStream(input, output);
            // The returned count covers only the compressed bytes, so with the 3-byte prefix the
            // output size is written + 3.
            ASSERT_EQ(static_cast<std::uint64_t>(written) + 3, output.Size());
            Bytes packed(output.Bytes().begin() + 3, output.Bytes().end());
            EXPECT_EQ(test::indep::Inflate(packed), raw) << size << " text=" << text;
            // Default level, window 15, memory level 8, default strategy: the same bytes as zlib's one-shot call.
            EXPECT_EQ(packed, test::indep::Deflate(raw)) << size << " text=" << text;
        }
    }
}

TEST(ZarStreams, EmptyInputGivesNoStreamAtAll)
{
    MemoryStream input;
    MemoryStream output;
    // Zero bytes in give zero bytes out both ways: no zlib header or trailer is written for an
    // empty input, and an empty packed stream inflates to nothing.
    EXPECT_EQ(CompressStream(input, output), 0);
    EXPECT_EQ(output.Size(), 0u);
    EXPECT_EQ(ExtractStream(input, output), 0);
    EXPECT_EQ(output.Size(), 0u);
}

TEST(ZarStreams, ExtractStreamInflatesZlibsOneShotDeflate)
{
    // Level -1 is zlib's default and level 0 stores without compressing, so both stored and
    // compressed blocks must inflate.
    for (int level : {-1, 0, 1, 9}) {
        Bytes raw = MakeBytes(70000, 3, true);
        MemoryStream input(test::indep::Deflate(raw, level));
        MemoryStream output;
        EXPECT_EQ(ExtractStream(input, output), 70000);
        EXPECT_EQ(output.Bytes(), raw) << "level " << level;
    }
}

TEST(ZarStreams, DamagedInputEndsTheOutputWithoutAnError)
{
    Bytes raw = MakeBytes(20000, 4, true);
    Bytes packed = test::indep::Deflate(raw);
    // Halving the packed stream leaves a valid prefix. ExtractStream returns what it inflated so
    // far, which must match the start of raw, instead of throwing.
    packed.resize(packed.size() / 2);
    MemoryStream input(packed);
    MemoryStream output;
    std::int32_t written = ExtractStream(input, output);
    EXPECT_LT(written, 20000);
    EXPECT_EQ(static_cast<std::uint64_t>(written), output.Size());
    EXPECT_TRUE(std::equal(output.Bytes().begin(), output.Bytes().end(), raw.begin()));

    // Eight bytes that are not a zlib stream give 0 bytes written and no exception.
    MemoryStream garbage(Bytes {1, 2, 3, 4, 5, 6, 7, 8});
    MemoryStream nothing;
    EXPECT_EQ(ExtractStream(garbage, nothing), 0);
}

TEST(ZarStreams, StreamMD5DigestsTheWholeStreamAndLeavesItAtTheEnd)
{
    // 65536 and 65537 straddle 64 KiB, and 0 checks the digest of an empty stream.
    for (std::size_t size : {0u, 1u, 1024u, 65536u, 65537u, 200000u}) {
        Bytes raw = MakeBytes(size, 5, false);
        MemoryStream stream(raw);
        // Starting halfway shows that the digest covers the stream from 0, not from the current
        // position, and ends with the position at the end.
        stream.Seek(size / 2);
        Md5Digest digest = StreamMD5(stream);
        auto expected = test::indep::Md5Of(raw);
        EXPECT_TRUE(std::equal(digest.begin(), digest.end(), expected.begin())) << size;
        EXPECT_EQ(stream.Position(), size);
    }
}

TEST(ZarStreams, CompressLoopStopsBeforeItsLimitAndReportsIt)
{
    Bytes raw = MakeBytes(100000, 6, false);
    MemoryStream input(raw);
    MemoryStream output;
    // A 5000-byte limit cannot hold 100000 bytes of compressed noise, so the loop stops with
    // exceededLimit set and without writing past the limit.
    auto result = zar_detail::DeflateLoop(input, output, {}, 5000);
    EXPECT_TRUE(result.exceededLimit);
    EXPECT_LE(output.Size(), 5000u);

    MemoryStream again(raw);
    MemoryStream whole;
    auto full = zar_detail::DeflateLoop(again, whole, {}, ZAR_MAX_COMPRESSED_SIZE);
    EXPECT_FALSE(full.exceededLimit);
    // Within the limit, written equals the output size and the output inflates back to raw.
    EXPECT_EQ(static_cast<std::uint64_t>(full.written), whole.Size());
    EXPECT_EQ(test::indep::Inflate(whole.Bytes()), raw);
}

TEST(ZarStreams, CompressLoopStepsThroughTheInputIn1024ByteSteps)
{
    MemoryStream input(MakeBytes(2500, 7, true));
    MemoryStream output;
    std::vector<std::pair<std::int64_t, std::int64_t>> steps;
    zar_detail::DeflateLoop(input, output, [&](std::int64_t size, std::int64_t position) { steps.emplace_back(size, position); },
                            ZAR_MAX_COMPRESSED_SIZE);
    // Each call reports the total input size and the position after the step: 1024, then 2048,
    // then the last 452 bytes take it to 2500.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{2500, 1024}, {2500, 2048}, {2500, 2500}};
    EXPECT_EQ(steps, expected);
}

// A large input is read ahead on a helper thread; what goes wrong there
// reaches the caller as it would have from its own thread.
TEST(ZarStreams, CompressLoopPassesOnWhatReadingTheInputRaises)
{
    // Throws once reading reaches failAt_ and reports claimed_ as its size, so a read failure or a
    // short input can be placed anywhere.
    class Troubled : public MemoryStream {
    public:
        Troubled(std::vector<std::uint8_t> bytes, std::uint64_t failAt, std::uint64_t claimed)
            : MemoryStream(std::move(bytes)), failAt_(failAt), claimed_(claimed) {}
        std::size_t Read(void* buffer, std::size_t count) override
        {
            if (Position() >= failAt_)
                throw std::runtime_error("the disk went away");
            return MemoryStream::Read(buffer, count);
        }
        std::uint64_t Size() const override { return claimed_; }

    private:
        std::uint64_t failAt_;
        std::uint64_t claimed_;
    };
    const Bytes raw = MakeBytes(5u << 20, 9, true);
    {
        // A failure at 3 MiB of a 5 MiB input puts the throw well into the input, on the
        // read-ahead path.
        Troubled input(raw, 3u << 20, raw.size());
        MemoryStream output;
        try {
            (void)zar_detail::DeflateLoop(input, output, {}, ZAR_MAX_COMPRESSED_SIZE);
            ADD_FAILURE() << "the read failure was lost";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "the disk went away");
        }
    }
    {
        // Reads never fail here, but the stream runs out 1000 bytes before the size it claims, and
        // the loop turns that shortfall into StreamError.
        Troubled input(raw, raw.size() + 1, raw.size() + 1000);  // ends sooner than its size says
        MemoryStream output;
        try {
            (void)zar_detail::DeflateLoop(input, output, {}, ZAR_MAX_COMPRESSED_SIZE);
            ADD_FAILURE() << "a short input went unnoticed";
        } catch (const StreamError& e) {
            EXPECT_STREQ(e.what(), "Stream read error");
        }
    }
    // Read whole, the digest is of the input and the output zlib's own.
    MemoryStream input(raw);
    MemoryStream output;
    auto result = zar_detail::DeflateLoop(input, output, {}, ZAR_MAX_COMPRESSED_SIZE);
    EXPECT_EQ(test::indep::Inflate(output.Bytes()), raw);
    const auto expected = test::indep::Md5Of(raw);
    // result.inputDigest is the MD5 of the bytes read, computed alongside the compression.
    EXPECT_TRUE(std::equal(result.inputDigest.begin(), result.inputDigest.end(), expected.begin()));
}

TEST(ZarStreams, WindowReadsOnlyItsRange)
{
    MemoryStream base(Bytes {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // A 4-byte window at offset 3 of base, so window positions 0..3 map to base bytes 3..6.
    zar_detail::StreamWindow window(base, 3, 4);
    EXPECT_EQ(window.Size(), 4u);
    std::uint8_t buffer[10] {};
    // Asking for 10 bytes yields only the 4 in range, and a second read at the window's end yields
    // 0.
    EXPECT_EQ(window.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes {3, 4, 5, 6}));
    EXPECT_EQ(window.Read(buffer, sizeof buffer), 0u);
    // Seek is relative to the window start, so position 2 reads base byte 5.
    window.Seek(2);
    EXPECT_EQ(window.Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 5);
    // The window is read-only: writing or resizing throws StreamError and base keeps its 10 bytes.
    EXPECT_THROW(window.Write(buffer, 1), StreamError);
    EXPECT_THROW(window.SetSize(0), StreamError);
    EXPECT_EQ(base.Size(), 10u);
}

TEST(ZarStreams, DigestOnTheHelperThreadEqualsTheDirectOne)
{
    Bytes raw = MakeBytes(4 * 256 * 1024, 8, false);
    // Sizes sit on and just past multiples of 262144, and the steps cut pieces both smaller and
    // larger than that.
    for (std::size_t size : {0u, 1u, 262144u, 262145u, 4u * 262144u, 3u * 262144u + 77u}) {
        for (std::size_t step : {1000u, 65536u, 300000u}) {
            // true digests on the helper thread and false in the calling thread; both receive the
            // same calls.
            zar_detail::StreamingMd5 background(true);
            zar_detail::StreamingMd5 direct(false);
            // Pieces are produced in place, copied in, or digested where they lie, in turn.
            for (std::size_t at = 0, piece = 0; at < size; ++piece) {
                std::size_t count = std::min(step, size - at);
                if (piece % 3 == 2) {
                    background.Refer(raw.data() + at, count);
                    direct.Refer(raw.data() + at, count);
                    // Drain runs only on pieces 2, 8, 14 and so on (piece % 6 == 2), so referred
                    // pieces are digested both with and without an explicit Drain before later
                    // input arrives.
                    if (piece % 2 == 0)
                        background.Drain();
                } else if (piece % 3 == 0) {
                    std::size_t roomBackground = 0;
                    std::size_t roomDirect = 0;
                    // Stage returns a writable buffer and reports its room. The piece is cut to
                    // the smaller room so both digests commit the same count, and a room of 0
                    // would stall the loop, hence the assertion.
                    std::uint8_t* toBackground = background.Stage(roomBackground);
                    std::uint8_t* toDirect = direct.Stage(roomDirect);
                    count = std::min({count, roomBackground, roomDirect});
                    ASSERT_GT(count, 0u);
                    std::copy_n(raw.data() + at, count, toBackground);
                    std::copy_n(raw.data() + at, count, toDirect);
                    background.Commit(count);
                    direct.Commit(count);
                } else {
                    background.Update(raw.data() + at, count);
                    direct.Update(raw.data() + at, count);
                }
                at += count;
            }
            Bytes part(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(size));
            auto expected = test::indep::Md5Of(part);
            Md5Digest fromBackground = background.Final();
            EXPECT_TRUE(std::equal(fromBackground.begin(), fromBackground.end(), expected.begin())) << size << "/" << step;
            // The helper-thread digest must match the independent MD5 of the first size bytes and
            // also the direct digest.
            EXPECT_EQ(direct.Final(), fromBackground);
        }
    }
    // Leaving scope with input still pending runs the destructor without Final, and the test needs
    // that to return.
    zar_detail::StreamingMd5 abandoned(true);  // freed without Final
    abandoned.Update(raw.data(), raw.size());
}

}  // namespace
}  // namespace borvik
