#include "platform/Stream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace borvik;

TEST(MemoryStream, ExactReadPastTheEndRaisesStreamReadError)
{
    MemoryStream stream({1, 2, 3});
    std::uint8_t buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 3u);
    stream.Seek(1);
    try {
        stream.ReadBuffer(buffer, 3);
        FAIL() << "a short exact read must raise";
    } catch (const StreamError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(MemoryStream, WritePastTheEndGrowsAndSetSizeTruncates)
{
    MemoryStream stream;
    stream.Seek(2);
    stream.WriteBuffer("ab", 2);
    EXPECT_EQ(stream.Bytes(), (std::vector<std::uint8_t> {0, 0, 'a', 'b'}));
    stream.SetSize(1);
    EXPECT_EQ(stream.Size(), 1u);
    EXPECT_EQ(stream.Position(), 1u);
}

TEST(Stream, CopyFromWithCountZeroCopiesTheWholeSourceFromItsStart)
{
    MemoryStream source({'x', 'y', 'z'});
    source.Seek(2);
    MemoryStream target;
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
        file.SetSize(4);
    }
    MemoryStream loaded;
    loaded.LoadFromFile(dir / "a.bin");
    EXPECT_EQ(std::string(loaded.Bytes().begin(), loaded.Bytes().end()), "hell");

    EXPECT_THROW(FileStream(dir / "missing", FileStream::Mode::OpenRead), StreamError);
    EXPECT_THROW(FileStream(dir / "a.bin", FileStream::Mode::CreateNew), StreamError);
}
