/*
 * Builds archives with TZarWriteArchive from temporary files and memory streams, then checks the
 * bytes with an independent parser and inflater, with TZarReadArchive, and against exact expected
 * tables. The Archive helper attaches a MemoryStream, runs CreateArchive and detaches it, so most
 * tests see only the bytes produced. Tests cover the empty archive and entry layouts, name
 * trimming in table entries, and the order and positions of compressed data. They also cover
 * progress callbacks, skipped inputs and the writer's own output stream. Failures in writing,
 * opening and the handler must reach the caller and leave output and inputs as they were.
 */
#include "ArchiveTestData.h"
#include "IndependentZar.h"
#include "archive/ZarReadArchive.h"
#include "archive/ZarWriteArchive.h"
#include "platform/FileUtils.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

namespace borvik {
namespace {

using test::MakeBytes;
using test::ReadBytes;
using test::WriteBytes;
using test::indep::Bytes;
namespace indep = test::indep;

// Expected both as the digest of an empty file's entry and at the end of an archive with no
// entries.
const test::indep::Digest kEmptyDigest = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                          0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};

// Detaching the stream before returning keeps the writer from holding a pointer to out after it is
// gone, and TakeBytes moves the result out.
Bytes Archive(TZarWriteArchive& writer)
{
    MemoryStream out;
    writer.SetStream(&out);
    EXPECT_TRUE(writer.CreateArchive());
    writer.SetStream(nullptr);
    return out.TakeBytes();
}

TEST(ZarWriteArchive, EmptyListGivesTheFortyByteArchive)
{
    TZarWriteArchive writer;
    Bytes bytes = Archive(writer);
    // With no entries, 24 header bytes followed by the 16 digest bytes make the forty.
    Bytes expected = {0x5A, 0x41, 0x52, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), kEmptyDigest.begin(), kEmptyDigest.end());
    EXPECT_EQ(bytes, expected);
}

TEST(ZarWriteArchive, OneEmptyFileGivesTheFortyByteTable)
{
    test::TempDir dir;
    WriteBytes(dir / "a.txt", {});
    TZarWriteArchive writer;
    int calls = 0;
    writer.SetOnCompress([&](TZarWriteArchive&, std::int32_t, std::int64_t, std::int64_t) { ++calls; });
    writer.InputFiles().Add(dir / "a.txt");
    Bytes bytes = Archive(writer);

    auto parsed = test::indep::ReadArchive(bytes);
    // Name and folder with their terminators take 8 bytes, then come 16 zero bytes for position
    // and size and the 16-byte digest: 5 + 1 + 34 = 40, the same rule the table-entry test checks.
    Bytes expectedToc = {0x61, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x2F, 0x00};
    expectedToc.resize(expectedToc.size() + 16, 0);
    expectedToc.insert(expectedToc.end(), kEmptyDigest.begin(), kEmptyDigest.end());
    EXPECT_EQ(parsed.rawToc, expectedToc);
    // The archive adds 40 bytes to the table, and an empty file adds no data.
    EXPECT_EQ(bytes.size(), 40u + static_cast<std::size_t>(parsed.tocLength));
    // An empty file triggers no progress call and is stored with compressed size 0.
    EXPECT_EQ(calls, 0);
    TFileInfo info = writer.InputFiles().GetFileInfo(0);
    EXPECT_EQ(info.CompressedSize, 0);
    EXPECT_TRUE(std::equal(info.MD5Sum.begin(), info.MD5Sum.end(), kEmptyDigest.begin()));
}

TEST(ZarWriteArchive, ProgressCountsThe1024ByteSteps)
{
    test::TempDir dir;
    WriteBytes(dir / "empty", {});
    WriteBytes(dir / "f2500", MakeBytes(2500, 1, true));
    TZarWriteArchive writer;
    std::vector<std::tuple<std::int32_t, std::int64_t, std::int64_t>> calls;
    writer.SetOnCompress([&](TZarWriteArchive& sender, std::int32_t index, std::int64_t size, std::int64_t position) {
        EXPECT_EQ(&sender, &writer);
        calls.emplace_back(index, size, position);
    });
    writer.InputFiles().Add(dir / "empty");
    writer.InputFiles().Add(dir / "f2500");
    (void)Archive(writer);
    // The empty file at index 0 reports nothing, and the 2500-byte file at index 1 reports after
    // each 1024-byte step.
    const std::vector<std::tuple<std::int32_t, std::int64_t, std::int64_t>> expected = {
        {1, 2500, 1024}, {1, 2500, 2048}, {1, 2500, 2500}};
    EXPECT_EQ(calls, expected);
}

TEST(ZarWriteArchive, AProgressHandlerDoesNotChangeTheArchive)
{
    // Without a handler the input goes to deflate in larger steps; the bytes must not change.
    test::TempDir dir;
    // Over 1 MiB of text plus 200000 bytes of noise, so the unwatched run's larger steps really
    // differ from the 1024-byte ones.
    WriteBytes(dir / "text", MakeBytes((1u << 20) + 777, 21, true));
    WriteBytes(dir / "noise", MakeBytes(200'000, 22, false));
    auto archiveWith = [&](bool watched) {
        TZarWriteArchive writer;
        if (watched)
            writer.SetOnCompress([](TZarWriteArchive&, std::int32_t, std::int64_t, std::int64_t) {});
        writer.InputFiles().Add(dir / "text");
        writer.InputFiles().Add(dir / "noise");
        return Archive(writer);
    };
    EXPECT_EQ(archiveWith(false), archiveWith(true));
}

TEST(ZarWriteArchive, PositionsRunBackToBackAndCountFromTheDataArea)
{
    test::TempDir dir;
    const std::vector<Bytes> contents = {MakeBytes(5000, 2, true), {}, MakeBytes(3000, 3, false), MakeBytes(10, 4, true)};
    TZarWriteArchive writer;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        WriteBytes(dir / ("f" + std::to_string(i)), contents[i]);
        writer.InputFiles().Add(dir / ("f" + std::to_string(i)));
    }
    Bytes bytes = Archive(writer);
    auto parsed = test::indep::ReadArchive(bytes);
    ASSERT_EQ(parsed.entries.size(), contents.size());
    // Stored positions count from the start of the data area, not of the archive, and each entry
    // starts where the previous compressed data ended.
    std::int64_t position = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const auto& entry = parsed.entries[i];
        EXPECT_EQ(entry.name, "f" + std::to_string(i));
        EXPECT_EQ(entry.path, "/");
        EXPECT_EQ(entry.storedPosition, position);
        EXPECT_EQ(entry.compressedSize, writer.InputFiles().GetFileInfo(static_cast<std::int32_t>(i)).CompressedSize);
        EXPECT_EQ(test::indep::ExtractEntry(bytes, parsed, i), contents[i]);
        position += entry.compressedSize;
    }
    // The empty entry adds 0 bytes, so the next entry shares its position.
    EXPECT_EQ(parsed.entries[1].compressedSize, 0);
    EXPECT_EQ(parsed.entries[2].storedPosition, parsed.entries[1].storedPosition);
    // The data area runs to the very end of the archive.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(parsed.dataStart + position));
}

TEST(ZarWriteArchive, NamesAreBaseNames)
{
    test::TempDir dir;
    ASSERT_TRUE(ForceDirectories(dir / "x"));
    const std::string longest(255, 'n');  // the longest name a Linux file can have
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir / "x/y.txt", "y.txt"},
        {dir / "a\\b.doc", "b.doc"},
        {dir / longest, longest},
    };
    TZarWriteArchive writer;
    // Both '/' and '\\' count as separators, and a 255-byte name survives whole.
    for (const auto& [path, stored] : cases) {
        WriteBytes(path, MakeBytes(100, 5, true));
        writer.InputFiles().Add(path);
    }
    auto parsed = test::indep::ReadArchive(Archive(writer));
    ASSERT_EQ(parsed.entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(parsed.entries[i].name, cases[i].second);
}

TEST(ZarWriteArchive, TableEntryNamesAreCutTo256Bytes)
{
    struct Case {
        std::string fileName, filePath, storedName, storedPath;
    };
    const std::vector<Case> cases = {
        {"/tmp/x/y.txt", "/", "y.txt", "/"},
        {"a\\b.doc", "/", "b.doc", "/"},
        {"c:\\dir/mixed\\z", "/", "z", "/"},
        {"/d/" + std::string(300, 'n'), std::string(300, 'p'), std::string(256, 'n'), std::string(256, 'p')},
        {std::string(256, 'e'), "/", std::string(256, 'e'), "/"},
        {"dir/", "/", "", "/"},
        {std::string("nul\0tail", 8), "/", "nul", "/"},
    };
    for (const auto& c : cases) {
        // Position and the negative CompressedSize are written as given; only the name and folder
        // are trimmed.
        TTOCEntry entry {c.fileName, c.filePath, 0x1122334455667788, -2, Md5Digest {9, 8, 7}};
        MemoryStream toc;
        WriteTocEntry(entry, toc);
        indep::Bytes expected = indep::TocEntry(c.storedName, c.storedPath, entry.Position, entry.CompressedSize,
                                                indep::Digest {9, 8, 7});
        EXPECT_EQ(toc.Bytes(), expected) << c.storedName;
        // Each entry is name plus folder plus 34 bytes: a terminator after each string, 16 bytes
        // for the two numbers and 16 for the digest. The cases take the part after the last '/' or
        // '\\', cut at 256 bytes, give an empty name for a trailing separator and stop at an
        // embedded NUL.
        EXPECT_EQ(toc.Size(), c.storedName.size() + c.storedPath.size() + 34);
    }
}

TEST(ZarWriteArchive, MissingFileGetsNoEntryAndTheOthersStayExact)
{
    test::TempDir dir;
    Bytes first = MakeBytes(4000, 6, false);
    Bytes last = MakeBytes(9000, 7, true);
    WriteBytes(dir / "first", first);
    WriteBytes(dir / "last", last);
    TZarWriteArchive writer;
    writer.InputFiles().Add(dir / "first");
    // A missing path and a directory are skipped without an error. They get no entry, so last's
    // position closes up against first's data.
    writer.InputFiles().Add(dir / "missing");
    writer.InputFiles().Add(dir.Path());  // a directory is not a file either
    writer.InputFiles().Add(dir / "last");
    Bytes bytes = Archive(writer);
    auto parsed = test::indep::ReadArchive(bytes);
    ASSERT_EQ(parsed.entries.size(), 2u);
    EXPECT_EQ(parsed.entries[1].name, "last");
    EXPECT_EQ(parsed.entries[1].storedPosition, parsed.entries[0].compressedSize);
    EXPECT_EQ(test::indep::ExtractEntry(bytes, parsed, 0), first);
    EXPECT_EQ(test::indep::ExtractEntry(bytes, parsed, 1), last);
}

TEST(ZarWriteArchive, ReusedOutputKeepsTheBytesBehindTheArchive)
{
    test::TempDir dir;
    WriteBytes(dir / "f", MakeBytes(200, 8, true));
    Bytes old = MakeBytes(5000, 9, false);
    MemoryStream out(old);
    out.Seek(1234);
    TZarWriteArchive writer;
    writer.SetStream(&out);
    writer.InputFiles().Add(dir / "f");
    ASSERT_TRUE(writer.CreateArchive());
    // The archive ends at the stream's position. The size stays 5000 and the bytes past the
    // archive keep their old values.
    const std::size_t length = static_cast<std::size_t>(out.Position());
    ASSERT_LT(length, old.size());
    EXPECT_EQ(out.Size(), old.size());
    EXPECT_TRUE(std::equal(out.Bytes().begin() + static_cast<std::ptrdiff_t>(length), out.Bytes().end(),
                           old.begin() + static_cast<std::ptrdiff_t>(length)));
    Bytes archive(out.Bytes().begin(), out.Bytes().begin() + static_cast<std::ptrdiff_t>(length));
    auto parsed = test::indep::ReadArchive(archive);
    EXPECT_EQ(test::indep::ExtractEntry(archive, parsed, 0), MakeBytes(200, 8, true));
}

TEST(ZarWriteArchive, WithoutAnOutputStreamItMakesOneOfItsOwn)
{
    test::TempDir dir;
    WriteBytes(dir / "f", MakeBytes(300, 10, true));
    TZarWriteArchive writer;
    // No stream is set, so CreateArchive creates one that the writer owns.
    EXPECT_EQ(writer.OutStream(), nullptr);
    writer.InputFiles().Add(dir / "f");
    ASSERT_TRUE(writer.CreateArchive());
    ASSERT_NE(writer.OutStream(), nullptr);
    writer.OutStream()->Seek(0);
    Bytes bytes = writer.OutStream()->ReadRest();
    auto parsed = test::indep::ReadArchive(bytes);
    EXPECT_EQ(test::indep::ExtractEntry(bytes, parsed, 0), MakeBytes(300, 10, true));

    MemoryStream other;
    Stream* own = writer.OutStream();
    // Setting another stream does not free the writer's own one.
    writer.SetStream(&other);
    EXPECT_EQ(writer.OutStream(), &other);
    EXPECT_EQ(own->Size(), bytes.size());  // still readable until the writer goes
}

TEST(ZarWriteArchive, FailedWriteRaisesAndLeavesTheInputAlone)
{
    test::TempDir dir;
    Bytes content = MakeBytes(20000, 11, false);
    WriteBytes(dir / "f", content);
    // Limits fall before, at and past the 40 bytes of an empty archive and inside the data, so
    // writes fail at each stage. Each time StreamError is raised and the source file is left
    // unchanged.
    for (std::uint64_t limit : {0u, 10u, 39u, 40u, 100u, 19000u}) {
        test::FailingStream out(limit);
        TZarWriteArchive writer;
        writer.SetStream(&out);
        writer.InputFiles().Add(dir / "f");
        EXPECT_THROW((void)writer.CreateArchive(), StreamError) << limit;
        EXPECT_EQ(ReadBytes(dir / "f"), content);
    }
}

TEST(ZarWriteArchive, HandlerFailureHalfWayThroughALargeFileReachesTheCaller)
{
    test::TempDir dir;
    Bytes content = MakeBytes(3u << 20, 14, false);
    WriteBytes(dir / "big", content);
    Bytes before = MakeBytes(64, 15, false);
    MemoryStream out(before);
    TZarWriteArchive writer;
    writer.SetStream(&out);
    writer.InputFiles().Add(dir / "big");
    // Throws once progress passes 1500000 bytes of the 3 MiB, partway through compressing the
    // file.
    writer.SetOnCompress([](TZarWriteArchive&, std::int32_t, std::int64_t, std::int64_t position) {
        if (position >= 1'500'000)
            throw std::runtime_error("cancelled by the user");
    });
    try {
        (void)writer.CreateArchive();
        ADD_FAILURE() << "the handler's exception was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cancelled by the user");
    }
    // out already holds 64 bytes, so the archive is built aside and the failure leaves out exactly
    // as it was.
    EXPECT_EQ(out.Bytes(), before);

    // With the handler cleared, the same writer succeeds, so the abandoned attempt leaves no state
    // that spoils the next one.
    writer.SetOnCompress({});
    ASSERT_TRUE(writer.CreateArchive());
    Bytes archive(out.Bytes().begin(), out.Bytes().begin() + static_cast<std::ptrdiff_t>(out.Position()));
    auto parsed = test::indep::ReadArchive(archive);
    EXPECT_EQ(parsed.entries.at(0).digest, test::indep::Md5Of(content));
    EXPECT_EQ(test::indep::ExtractEntry(archive, parsed, 0), content);
}

TEST(ZarWriteArchive, OpenFailureLeavesTheOutputUntouched)
{
    test::TempDir dir;
    WriteBytes(dir / "f", MakeBytes(1000, 12, true));
    Bytes before = MakeBytes(64, 13, false);
    MemoryStream out(before);
    TZarWriteArchive writer;
    writer.SetStream(&out);
    writer.InputFiles().Add(dir / "f");
    // The embedded NUL makes this name unopenable. Although the first file opens, the output keeps
    // its 64 bytes.
    writer.InputFiles().Add(std::string("bad\0name", 8));
    EXPECT_THROW((void)writer.CreateArchive(), StreamError);
    EXPECT_EQ(out.Bytes(), before);
}

// The writer makes no table of contents that a reader would refuse: as
// many entries as fit the bound are written and read back, one more is
// refused before anything reaches the output.
TEST(ZarWriteArchive, MakesNoTableOfContentsLargerThanAReaderAccepts)
{
    const std::string longest(ZAR_MAX_NAME_BYTES, 'n');
    const std::size_t entrySize = longest.size() + 1 + 2 + 16 + 16;  // the name, the folder "/", the numbers
    // entrySize follows the 34-byte rule with a 1-byte folder, and fitting is the most entries
    // whose table stays within ZAR_MAX_TOC_BYTES.
    const std::size_t fitting = ZAR_MAX_TOC_BYTES / entrySize;
    for (const std::size_t entries : {fitting, fitting + 1}) {
        SCOPED_TRACE(entries);
        std::vector<std::unique_ptr<MemoryStream>> contents;
        TZarWriteArchive writer;
        // Empty memory streams add entries without data, so only the table grows.
        for (std::size_t i = 0; i < entries; ++i) {
            contents.push_back(std::make_unique<MemoryStream>());
            (void)writer.InputFiles().AddStream(*contents.back(), longest);
        }
        MemoryStream out;
        writer.SetStream(&out);
        if (entries == fitting) {
            ASSERT_TRUE(writer.CreateArchive());
            TZarReadArchive reader(out);
            EXPECT_EQ(reader.Count(), static_cast<std::int32_t>(fitting));
        } else {
            // One entry too many is refused with StreamError, and nothing reaches the output even
            // though it is empty.
            EXPECT_THROW((void)writer.CreateArchive(), StreamError);
            EXPECT_EQ(out.Size(), 0u);
        }
    }
}

// An empty output that can be written over is built in place; behind other
// bytes the archive is built aside first. Both give the same bytes, and a
// failure leaves an empty output empty.
TEST(ZarWriteArchive, InPlaceAndAsideGiveTheSameArchiveAndAFailureLeavesNothing)
{
    test::TempDir dir;
    const Bytes a = MakeBytes(300000, 16, true);
    const Bytes b = MakeBytes(5000, 17, false);
    WriteBytes(dir / "a", a);
    auto build = [&](Stream& out) {
        TZarWriteArchive writer;
        writer.SetStream(&out);
        writer.InputFiles().Add(dir / "a");
        // An entry read from a stream, named as the caller says, from the stream's start.
        MemoryStream content(b);
        content.Seek(100);
        // The stream sits at 100, yet all of b is extracted, so an added stream is read from its
        // start. GetFileName keeps the full name while the table stores only stored-b.
        EXPECT_EQ(writer.InputFiles().AddStream(content, "/elsewhere/stored-b"), 1);
        EXPECT_EQ(writer.InputFiles().GetFileName(1), "/elsewhere/stored-b");
        EXPECT_EQ(writer.InputFiles().GetStream(1), &content);
        ASSERT_TRUE(writer.CreateArchive());
    };
    // Seven existing bytes at position 0 mean the output is not empty, so this build goes aside,
    // and the archive is the first Position() bytes.
    MemoryStream aside(MakeBytes(7, 18, false));
    build(aside);
    const Bytes reference(aside.Bytes().begin(), aside.Bytes().begin() + static_cast<std::ptrdiff_t>(aside.Position()));
    const auto parsed = indep::ReadArchive(reference);
    ASSERT_EQ(parsed.entries.size(), 2u);
    EXPECT_EQ(parsed.entries[0].name, "a");
    EXPECT_EQ(parsed.entries[1].name, "stored-b");
    EXPECT_EQ(indep::ExtractEntry(reference, parsed, 0), a);
    EXPECT_EQ(indep::ExtractEntry(reference, parsed, 1), b);

    MemoryStream empty;
    build(empty);
    // An empty MemoryStream is built in place and must hold exactly the reference, with its
    // position at the end.
    EXPECT_EQ(empty.Bytes(), reference);
    EXPECT_EQ(empty.Position(), reference.size());
    {
        // A newly created file must receive the same bytes.
        FileStream file(dir / "out.zar", FileStream::Mode::Create);
        build(file);
        EXPECT_EQ(file.Position(), reference.size());
    }
    EXPECT_EQ(ReadBytes(dir / "out.zar"), reference);

    MemoryStream failed;
    TZarWriteArchive writer;
    writer.SetStream(&failed);
    writer.InputFiles().Add(dir / "a");
    writer.InputFiles().Add(std::string("bad\0name", 8));
    EXPECT_THROW((void)writer.CreateArchive(), StreamError);
    // The bad name fails the build, and the empty output stays empty even though it was being
    // built in place.
    EXPECT_EQ(failed.Size(), 0u);
}

}  // namespace
}  // namespace borvik
