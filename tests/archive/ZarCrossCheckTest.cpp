// Our writer against a separately written reader, and our reader against a
// separately written writer, both built on zlib's one-shot calls.

#include "ArchiveTestData.h"
#include "IndependentZar.h"
#include "archive/ZarReadArchive.h"
#include "archive/ZarWriteArchive.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

using test::MakeBytes;
using test::indep::Bytes;
namespace indep = test::indep;

// Names on disk have at most 255 bytes; archives made in memory hold longer ones.
std::vector<indep::InputFile> Inputs(std::size_t longName)
{
    // Seven files mix text that deflates, noise that hardly does, two empty files, and names of
    // longName and longName + 1 bytes. The contents come from fixed seeds, so every run sees the
    // same bytes.
    return {
        {"notes.txt", MakeBytes(40000, 31, true)},
        {"empty.doc", {}},
        {std::string(longName, 'm'), MakeBytes(1024, 32, false)},
        {std::string(longName + 1, 'q'), MakeBytes(1, 33, true)},
        {"blob.bin", MakeBytes(70000, 34, false)},
        {"another-empty", {}},
        {"steps.txt", MakeBytes(1025, 35, true)},
    };
}

TEST(ZarCrossCheck, OurWriterIsReadByTheIndependentReader)
{
    test::TempDir dir;
    // With 254 the long names are 254 and 255 bytes, the most a name on disk may have, so every
    // file can be written before it is added.
    auto inputs = Inputs(254);
    TZarWriteArchive writer;
    for (const auto& input : inputs) {
        test::WriteBytes(dir / input.name, input.content);
        writer.InputFiles().Add(dir / input.name);
    }
    MemoryStream out;
    writer.SetStream(&out);
    ASSERT_TRUE(writer.CreateArchive());
    const Bytes bytes = out.Bytes();

    auto parsed = indep::ReadArchive(bytes);
    EXPECT_EQ(parsed.major, 1);
    EXPECT_EQ(parsed.minor, 0);
    EXPECT_EQ(parsed.micro, 0);
    ASSERT_EQ(parsed.entries.size(), inputs.size());
    std::int64_t end = parsed.dataStart;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        // All names here are at most 255 bytes, so substr(0, 256) leaves each whole and the
        // expected name is the one written.
        EXPECT_EQ(parsed.entries[i].name, inputs[i].name.substr(0, 256));
        EXPECT_EQ(parsed.entries[i].digest, indep::Md5Of(inputs[i].content));
        EXPECT_EQ(indep::ExtractEntry(bytes, parsed, i), inputs[i].content);
        // An empty file must take no bytes in the data area.
        if (inputs[i].content.empty()) {
            EXPECT_EQ(parsed.entries[i].compressedSize, 0);
        }
        end = parsed.dataStart + parsed.entries[i].storedPosition + parsed.entries[i].compressedSize;
    }
    // `end` holds the last entry's end, so the archive must stop exactly where the last compressed
    // data does, with nothing after it.
    EXPECT_EQ(static_cast<std::size_t>(end), bytes.size());

    // The table holds exactly what the independent writer would put there for the same sizes.
    Bytes expectedToc;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Each entry is rebuilt from our writer's positions and sizes but from the independent
        // digest and the folder "/", so any other difference in the table bytes fails.
        Bytes entry = indep::TocEntry(inputs[i].name.substr(0, 256), "/", parsed.entries[i].storedPosition,
                                      parsed.entries[i].compressedSize, indep::Md5Of(inputs[i].content));
        expectedToc.insert(expectedToc.end(), entry.begin(), entry.end());
    }
    EXPECT_EQ(parsed.rawToc, expectedToc);
}

TEST(ZarCrossCheck, OurReaderReadsTheIndependentWriter)
{
    // Names of 300, 301, 1000, 256 and 257 bytes cannot be written to disk, but the independent
    // writer builds the archive in memory.
    auto inputs = Inputs(300);
    inputs.push_back({std::string(1000, 'z'), MakeBytes(10, 38, true)});
    inputs.push_back({std::string(256, 'x'), MakeBytes(10, 37, true)});
    inputs.push_back({std::string(257, 'y'), {}});
    MemoryStream stream(indep::WriteArchive(inputs));
    TZarReadArchive reader(stream);
    ASSERT_EQ(reader.Count(), static_cast<std::int32_t>(inputs.size()));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        auto index = static_cast<std::int32_t>(i);
        EXPECT_EQ(reader.GetTocEntry(index).FileName, inputs[i].name);  // a reader takes names of any length
        // The output starts with 5000 bytes of noise; because it must then equal the content with
        // the position at its end, extracting has to replace what the stream held.
        MemoryStream out(MakeBytes(5000, 36, false));
        reader.ExtractFileToStream(index, out);
        EXPECT_EQ(out.Bytes(), inputs[i].content);
        EXPECT_EQ(out.Position(), out.Size());
    }
}

TEST(ZarCrossCheck, OurWriterAndReaderRoundTripEveryStepBoundary)
{
    test::TempDir dir;
    std::vector<Bytes> contents;
    // The sizes fall on both sides of the 1024-byte step, with the size as seed; even sizes are
    // text and odd ones are noise.
    for (std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 2048u, 300000u})
        contents.push_back(MakeBytes(size, static_cast<std::uint32_t>(size), size % 2 == 0));
    TZarWriteArchive writer;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        test::WriteBytes(dir / std::to_string(i), contents[i]);
        writer.InputFiles().Add(dir / std::to_string(i));
    }
    // No stream is set here, and the archive is read back from the writer's OutStream.
    ASSERT_TRUE(writer.CreateArchive());
    Stream& archive = *writer.OutStream();
    TZarReadArchive reader(archive);
    ASSERT_EQ(reader.Count(), static_cast<std::int32_t>(contents.size()));
    for (std::size_t i = 0; i < contents.size(); ++i) {
        MemoryStream out;
        reader.ExtractFileToStream(static_cast<std::int32_t>(i), out);
        EXPECT_EQ(out.Bytes(), contents[i]) << i;
    }
}

}  // namespace
}  // namespace borvik
