/*
 * Tests the stream classes: MemoryStream reads, growth, truncation and spans that point into its
 * own memory, CopyFrom, and FileStream creation, truncation and open errors. Read returns whatever
 * is available, while ReadBuffer and WriteBuffer need the full count and raise StreamError
 * otherwise.
 */
#include "platform/Stream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace borvik;

TEST(MemoryStream, ExactReadPastTheEndRaisesStreamReadError)
{
    MemoryStream stream({1, 2, 3});
    std::uint8_t buffer[4];
    // Read returns the 3 bytes that exist rather than failing on the 4 asked for.
    EXPECT_EQ(stream.Read(buffer, 4), 3u);
    stream.Seek(1);
    try {
        // Only 2 bytes remain after position 1, so an exact read of 3 raises.
        stream.ReadBuffer(buffer, 3);
        FAIL() << "a short exact read must raise";
    } catch (const StreamError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(MemoryStream, WritePastTheEndGrowsAndSetSizeTruncates)
{
    MemoryStream stream;
    // Seeking past the end is allowed, and the write fills the gap with zeros.
    stream.Seek(2);
    stream.WriteBuffer("ab", 2);
    EXPECT_EQ(stream.Bytes(), (std::vector<std::uint8_t> {0, 0, 'a', 'b'}));
    stream.SetSize(1);
    EXPECT_EQ(stream.Size(), 1u);
    // Truncating below the position pulls the position back to the new size.
    EXPECT_EQ(stream.Position(), 1u);
}

TEST(Stream, CopyFromWithCountZeroCopiesTheWholeSourceFromItsStart)
{
    MemoryStream source({'x', 'y', 'z'});
    source.Seek(2);
    MemoryStream target;
    // A count of 0 ignores the source's position 2 and copies all 3 bytes from the start.
    EXPECT_EQ(target.CopyFrom(source, 0), 3u);
    EXPECT_EQ(target.Bytes(), source.Bytes());
}

TEST(FileStream, RoundTripAndErrors)
{
    test::TempDir dir;
    {
        FileStream file(dir / "a.bin", FileStream::Mode::Create);
        file.WriteBuffer("hello", 5);
        EXPECT_EQ(file.Size(), 5u);
        // Truncating the open file to 4 bytes drops the final 'o'.
        file.SetSize(4);
    }
    MemoryStream loaded;
    loaded.LoadFromFile(dir / "a.bin");
    EXPECT_EQ(std::string(loaded.Bytes().begin(), loaded.Bytes().end()), "hell");

    // OpenRead needs an existing file, and CreateNew refuses one that already exists.
    EXPECT_THROW(FileStream(dir / "missing", FileStream::Mode::OpenRead), StreamError);
    EXPECT_THROW(FileStream(dir / "a.bin", FileStream::Mode::CreateNew), StreamError);
}

TEST(MemoryStream, SpansGiveItsOwnMemoryAndChangeNothingUntilCommitted)
{
    MemoryStream stream({1, 2, 3, 4, 5});
    std::size_t count = 10;
    // ReadSpan clamps the count to what remains, here 5 of the 10 asked for.
    const std::uint8_t* read = stream.ReadSpan(count);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(read[0], 1);
    stream.Seek(3);
    count = 10;
    EXPECT_EQ(stream.ReadSpan(count)[0], 4);
    EXPECT_EQ(count, 2u);

    // Room past the end: the gap reads as zeros once the bytes are committed.
    stream.Seek(7);
    // The span covers positions 7 and 8, but the size stays 5 until CommitWrite, which zero-fills
    // 5 and 6 and moves the position to 9.
    std::uint8_t* room = stream.WriteSpan(2);
    ASSERT_NE(room, nullptr);
    room[0] = 'a';
    room[1] = 'b';
    EXPECT_EQ(stream.Size(), 5u);
    stream.CommitWrite(2);
    EXPECT_EQ(stream.Bytes(), (std::vector<std::uint8_t> {1, 2, 3, 4, 5, 0, 0, 'a', 'b'}));
    EXPECT_EQ(stream.Position(), 9u);
}

TEST(MemoryStream, AStreamThatWatchesItsReadsAndWritesOffersNoSpans)
{
    // Overriding Read alone is enough to turn spans off, so every read goes through the override;
    // a refused ReadSpan sets count to 0.
    class Counting : public MemoryStream {
    public:
        std::size_t Read(void* buffer, std::size_t count) override { return MemoryStream::Read(buffer, count); }
    };
    Counting stream;
    stream.WriteBuffer("abc", 3);
    stream.Seek(0);
    std::size_t count = 3;
    EXPECT_EQ(stream.ReadSpan(count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream.WriteSpan(3), nullptr);
}

TEST(MemoryStream, GrowingIntoPagesOfItsOwnKeepsTheContentAndClearsWhatSetSizeAdds)
{
    MemoryStream stream;
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 3000; ++i) {
        // Each piece is filled with i*7 cut to a byte, so neighbouring pieces differ across 3 000
        // 000 bytes.
        std::vector<std::uint8_t> piece(1000, static_cast<std::uint8_t>(i * 7));
        stream.WriteBuffer(piece.data(), piece.size());
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(stream.Bytes(), expected);
    stream.SetSize(10);
    stream.SetSize(5'000'000);  // over bytes written before: they must read as zeros now
    expected.resize(10);
    expected.resize(5'000'000, 0);
    EXPECT_EQ(stream.Bytes(), expected);
    // TakeBytes hands over the whole content and leaves the stream empty.
    const std::vector<std::uint8_t> taken = stream.TakeBytes();
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(stream.Size(), 0u);
}
