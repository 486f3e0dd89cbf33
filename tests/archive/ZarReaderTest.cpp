/*
 * Tests TZarReadArchive against archives made by the independent writer, either intact or damaged
 * at chosen bytes. Classify turns each way a call can end into an Outcome. DamageTable runs the
 * case list through opening and then through extracting every entry, and compares the unpacked
 * bytes where they are known. The other tests pin the error messages, the OnError handler that
 * renumbers or cancels an error through its code, the OnExtract progress steps, large entries,
 * failing output streams and the bound on a table's size.
 */
#include "ArchiveTestData.h"
#include "IndependentZar.h"
#include "archive/ZarReadArchive.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace borvik {
namespace {

using test::MakeBytes;
using test::indep::Bytes;
namespace indep = test::indep;

// Classify maps ZarError codes 1, 2 and 3 to CorruptToc, NotAnArchive and Checksum, whose messages
// here read "corrupted table of contents", "corrupt file or not a correct file type" and "Saved=…
// Found=…"; ReadError is a StreamError.
enum class Outcome { Ok, CorruptToc, NotAnArchive, Checksum, ReadError };

// Outcomes are compared as these names with ASSERT_STREQ, so a failure shows two readable names
// rather than two bare numbers.
const char* Name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::CorruptToc: return "error 1";
    case Outcome::NotAnArchive: return "error 2";
    case Outcome::Checksum: return "error 3";
    case Outcome::ReadError: return "stream read error";
    }
    return "?";
}

// Runs the call and classifies how it ended.
Outcome Classify(const std::function<void()>& call, std::string* message = nullptr)
{
    try {
        call();
        return Outcome::Ok;
    } catch (const ZarError& error) {
        if (message)
            *message = error.what();
        switch (error.Code()) {
        case 1: return Outcome::CorruptToc;
        case 2: return Outcome::NotAnArchive;
        case 3: return Outcome::Checksum;
        }
        // Any other code is rethrown, so the test fails on it rather than counting it as a known
        // outcome.
        throw;
    } catch (const StreamError& error) {
        if (message)
            *message = error.what();
        // Every StreamError that reaches the test must be the stream's read error and not some
        // other stream failure.
        EXPECT_STREQ(error.what(), "Stream read error");
        return Outcome::ReadError;
    }
}

// An archive together with what each entry should unpack to; contents stays empty where a case
// does not check the bytes, and DamageTable then compares only the outcome.
struct Built {
    Bytes archive;
    std::vector<Bytes> contents;  // what each entry unpacks to when it is whole
};

// Fixed content: 8000 bytes of text that deflate well and 3000 bytes of noise that hardly
// compress.
const Bytes kA = MakeBytes(8000, 21, true);
const Bytes kB = MakeBytes(3000, 22, false);

// The entries are a.txt then b.bin, so b.bin's compressed bytes end the archive.
Built Base(indep::Versions versions = {})
{
    return {indep::WriteArchive({{"a.txt", kA}, {"b.bin", kB}}, versions), {kA, kB}};
}

std::int64_t TocLength(const Bytes& archive)
{
    // The compressed table's length as the header gives it; the table fills bytes 40 up to 40 plus
    // this length.
    return indep::ReadArchive(archive).tocLength;
}

// The absolute offset of an entry's compressed bytes in the base archive.
std::size_t EntryStart(const Bytes& archive, std::size_t index)
{
    auto parsed = indep::ReadArchive(archive);
    // The parsed position is relative to the data area, which starts right after the compressed
    // table.
    return static_cast<std::size_t>(parsed.dataStart + parsed.entries[index].storedPosition);
}

std::size_t EntryEnd(const Bytes& archive, std::size_t index)
{
    auto parsed = indep::ReadArchive(archive);
    return EntryStart(archive, index) + static_cast<std::size_t>(parsed.entries[index].compressedSize);
}

// An archive with one entry whose table fields are given as they are.
Built OneRawEntry(std::int64_t position, std::int64_t size, const indep::Digest& digest, const Bytes& data)
{
    // The data is placed after the table as given, so a position or size can point anywhere, even
    // at nothing; the contents are left unchecked.
    return {indep::Assemble(indep::TocEntry("x", "/", position, size, digest), data), {}};
}

// One damage case: how the archive is built, how opening must end, and how extracting each entry
// must end once it opens.
struct DamageCase {
    const char* name;
    std::function<Built()> build;
    Outcome open;
    std::vector<Outcome> entries;  // per entry, when the archive opens
};

// Header cases. A wrong fourth byte, a zip file's start, a shorter magic, three bytes or an empty
// stream must each fail as not an archive. With the magic right, the magic alone, a flipped table
// digest byte at 29, a flipped compressed table byte or a negative table length must fail as a
// corrupt table. A table length reaching past the end, or a stream cut one byte inside the table,
// must be a read error. Other version numbers must still open.
const std::vector<DamageCase>& Cases()
{
    // Entry cases. A flipped compressed byte must fail entry 0 on its digest alone. A flipped last
    // byte, in zlib's Adler-32 trailer, must still extract. Bytes after the data change nothing.
    // Cutting 10 bytes off the end reaches only b.bin, which must then be a read error, as must a
    // position or size past the end or a negative position. A size of 0 is checked against its
    // digest like any other, and a negative size reads as empty.
    static const std::vector<DamageCase> cases = {
        {"intact", [] { return Base(); }, Outcome::Ok, {Outcome::Ok, Outcome::Ok}},
        {"magic ZAR then one", [] { Built b = Base(); b.archive[3] = 1; return b; }, Outcome::NotAnArchive, {}},
        {"magic of a zip file",
         [] { Built b = Base(); b.archive[0] = 0x50; b.archive[1] = 0x4B; b.archive[2] = 3; b.archive[3] = 4; return b; },
         Outcome::NotAnArchive, {}},
        {"magic ZA", [] { Built b = Base(); b.archive[2] = 0; return b; }, Outcome::NotAnArchive, {}},
        {"three bytes", [] { return Built {{0x5A, 0x41, 0x52}, {}}; }, Outcome::NotAnArchive, {}},
        {"empty stream", [] { return Built {{}, {}}; }, Outcome::NotAnArchive, {}},
        {"magic alone", [] { return Built {{0x5A, 0x41, 0x52, 0x00}, {}}; }, Outcome::CorruptToc, {}},
        {"table digest byte", [] { Built b = Base(); b.archive[29] ^= 0x01; return b; }, Outcome::CorruptToc, {}},
        {"compressed table byte",
         [] { Built b = Base(); b.archive[40 + static_cast<std::size_t>(TocLength(b.archive)) / 2] ^= 0x55; return b; },
         Outcome::CorruptToc, {}},
        {"table length past the end",
         [] { Built b = Base(); indep::PutLE64(b.archive, 16, static_cast<std::int64_t>(b.archive.size())); return b; },
         Outcome::ReadError, {}},
        {"table length huge",
         [] { Built b = Base(); indep::PutLE64(b.archive, 16, std::numeric_limits<std::int64_t>::max()); return b; },
         Outcome::ReadError, {}},
        {"table length negative", [] { Built b = Base(); indep::PutLE64(b.archive, 16, -5); return b; },
         Outcome::CorruptToc, {}},
        {"cut inside the table",
         [] { Built b = Base(); b.archive.resize(40 + static_cast<std::size_t>(TocLength(b.archive)) - 1); return b; },
         Outcome::ReadError, {}},
        {"versions 9.9.9", [] { return Base({9, 9, 9}); }, Outcome::Ok, {Outcome::Ok, Outcome::Ok}},
        {"versions 2.7.9", [] { return Base({2, 7, 9}); }, Outcome::Ok, {Outcome::Ok, Outcome::Ok}},
        {"entry compressed byte",
         [] { Built b = Base(); b.archive[EntryStart(b.archive, 0) + 200] ^= 0x55; return b; },
         Outcome::Ok, {Outcome::Checksum, Outcome::Ok}},
        {"entry Adler-32 trailer",
         [] { Built b = Base(); b.archive[EntryEnd(b.archive, 0) - 1] ^= 0x01; return b; },
         Outcome::Ok, {Outcome::Ok, Outcome::Ok}},
        {"trailing bytes",
         [] { Built b = Base(); Bytes tail = MakeBytes(1000, 23, false); b.archive.insert(b.archive.end(), tail.begin(), tail.end()); return b; },
         Outcome::Ok, {Outcome::Ok, Outcome::Ok}},
        {"cut in the data area", [] { Built b = Base(); b.archive.resize(b.archive.size() - 10); return b; },
         Outcome::Ok, {Outcome::Ok, Outcome::ReadError}},
        {"position far past the end",
         [] { return OneRawEntry(std::numeric_limits<std::int64_t>::max() - 3, 10, indep::Md5Of({}), {}); },
         Outcome::Ok, {Outcome::ReadError}},
        {"negative position",
         [] { return OneRawEntry(-1000, 10, indep::Md5Of({}), MakeBytes(20, 1, false)); },
         Outcome::Ok, {Outcome::ReadError}},
        {"size far past the end",
         [] { return OneRawEntry(0, std::numeric_limits<std::int64_t>::max(), indep::Md5Of({}), MakeBytes(20, 1, false)); },
         Outcome::Ok, {Outcome::ReadError}},
        {"empty entry with the digest of other content",
         [] { return OneRawEntry(0, 0, indep::Md5Of({1}), {}); }, Outcome::Ok, {Outcome::Checksum}},
        {"negative size reads as empty",
         [] { Built b = OneRawEntry(0, -7, indep::Md5Of({}), {}); b.contents = {{}}; return b; },
         Outcome::Ok, {Outcome::Ok}},
        {"entry that is no zlib stream",
         [] { return OneRawEntry(0, 20, indep::Md5Of({}), MakeBytes(20, 2, false)); }, Outcome::Ok, {Outcome::Ok}},
        {"table ends inside an entry's numbers",
         [] {
             // A whole entry, then a second one with its last 5 bytes cut off, so its name and
             // folder are whole but its numbers and digest are not. The table's digest is still
             // right, because Assemble digests what it is given.
             Bytes toc = indep::TocEntry("x", "/", 0, 0, indep::Md5Of({}));
             Bytes partial = indep::TocEntry("y", "/", 0, 0, indep::Md5Of({}));
             toc.insert(toc.end(), partial.begin(), partial.end() - 5);
             return Built {indep::Assemble(toc, {}), {}};
         },
         Outcome::CorruptToc, {}},
        {"table ends inside a name", [] { return Built {indep::Assemble({'a', 'b', 'c'}, {}), {}}; }, Outcome::CorruptToc, {}},
        {"table ends inside a folder", [] { return Built {indep::Assemble({'a', 0, '/'}, {}), {}}; }, Outcome::CorruptToc, {}},
    };
    return cases;
}

TEST(ZarReadArchive, DamageTable)
{
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        Built built = c.build();
        MemoryStream stream(built.archive);
        std::unique_ptr<TZarReadArchive> reader;
        // Opening is classified apart from extracting; a case that does not open has no entry
        // outcomes to check.
        Outcome opened = Classify([&] { reader = std::make_unique<TZarReadArchive>(stream); });
        ASSERT_STREQ(Name(opened), Name(c.open));
        if (opened != Outcome::Ok)
            continue;
        ASSERT_EQ(reader->Count(), static_cast<std::int32_t>(c.entries.size()));
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            MemoryStream out;
            Outcome extracted = Classify([&] { reader->ExtractFileToStream(static_cast<std::int32_t>(i), out); });
            EXPECT_STREQ(Name(extracted), Name(c.entries[i])) << "entry " << i;
            if (extracted == Outcome::Ok && i < built.contents.size()) {
                EXPECT_EQ(out.Bytes(), built.contents[i]) << "entry " << i;
            }
        }
    }
}

TEST(ZarReadArchive, NotAnArchiveMessage)
{
    // The same start as the zip case above, padded to eight bytes, must fail as not an archive
    // with exactly this message.
    MemoryStream stream(Bytes {0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0});
    std::string message;
    EXPECT_EQ(Classify([&] { TZarReadArchive reader(stream); }, &message), Outcome::NotAnArchive);
    EXPECT_EQ(message, "ZLibError(2) corrupt file or not a correct file type");
}

TEST(ZarReadArchive, ChecksumErrorShowsBothDigestsAndKeepsWhatWasUnpacked)
{
    Built b = Base();
    b.archive[EntryStart(b.archive, 0) + 300] ^= 0x55;
    MemoryStream stream(b.archive);
    TZarReadArchive reader(stream);
    // The output is filled first with 50000 bytes of noise, more than the 8000 of kA, so its final
    // size tells whether the old bytes were dropped.
    MemoryStream out(MakeBytes(50000, 24, false));
    std::string message;
    EXPECT_EQ(Classify([&] { reader.ExtractFileToStream(0, out); }, &message), Outcome::Checksum);
    EXPECT_LT(out.Size(), 50000u);  // what it held before is gone
    EXPECT_EQ(out.Position(), out.Size());
    const std::string saved = DigestToHex(reader.GetTocEntry(0).MD5Sum);
    // Found must be the digest of exactly what was left in the output, and Saved must be the
    // table's digest, which is that of the intact kA.
    Md5Digest found = Md5::Of(out.Memory(), out.Bytes().size());
    EXPECT_EQ(message, "ZLibError(3) Saved=" + saved + " Found=" + DigestToHex(found));
    auto expected = indep::Md5Of(kA);
    EXPECT_EQ(saved, DigestToHex(Md5Digest {expected}));
}

TEST(ZarReadArchive, HandlerCancellingTheChecksumErrorLeavesTheDamagedContent)
{
    Built b = Base();
    b.archive[EntryStart(b.archive, 0) + 300] ^= 0x55;
    MemoryStream stream(b.archive);
    TZarReadArchive reader(stream);
    std::vector<std::pair<std::int32_t, std::string>> seen;
    reader.SetOnError([&](TZarReadArchive& sender, std::int32_t& code, std::string text) {
        EXPECT_EQ(&sender, &reader);
        seen.emplace_back(code, text);
        // Setting the code to 0 cancels the error: nothing is raised and the damaged bytes stay in
        // the output.
        code = 0;
    });
    MemoryStream out;
    EXPECT_NO_THROW(reader.ExtractFileToStream(0, out));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 3);
    EXPECT_EQ(seen[0].second.rfind("Saved=", 0), 0u);
    EXPECT_NE(out.Bytes(), kA);
    EXPECT_GT(out.Size(), 0u);
}

TEST(ZarReadArchive, HandlerRenumbersAnError)
{
    Built b = Base();
    b.archive[29] ^= 0x01;
    MemoryStream stream(b.archive);
    std::string message;
    // The handler gets the code by reference; changing it to 7 changes both the raised error's
    // Code and the number in its message, while the text stays.
    auto renumber = [](TZarReadArchive&, std::int32_t& code, std::string) { code = 7; };
    EXPECT_THROW(
        {
            try {
                TZarReadArchive reader(stream, renumber);
            } catch (const ZarError& error) {
                EXPECT_STREQ(error.what(), "ZLibError(7) corrupted table of contents");
                EXPECT_EQ(error.Code(), 7);
                throw;
            }
        },
        ZarError);
}

TEST(ZarReadArchive, CancelledOpeningErrorsStillReadTheTable)
{
    auto cancel = [](TZarReadArchive&, std::int32_t& code, std::string) { code = 0; };
    {
        Built b = Base();
        b.archive[3] = 'X';  // not an archive, yet the table is read all the same
        MemoryStream stream(b.archive);
        TZarReadArchive reader(stream, cancel);
        ASSERT_EQ(reader.Count(), 2);
        MemoryStream out;
        reader.ExtractFileToStream(1, out);
        EXPECT_EQ(out.Bytes(), kB);
    }
    {
        Built b = Base();
        b.archive[24] ^= 0xFF;  // table digest wrong, yet the table is parsed
        MemoryStream stream(b.archive);
        TZarReadArchive reader(stream, cancel);
        ASSERT_EQ(reader.Count(), 2);
        EXPECT_EQ(reader.GetTocEntry(1).FileName, "b.bin");
    }
    {
        // A table that stops inside its second entry keeps only the whole first one.
        Bytes toc = indep::TocEntry("x", "/", 0, 0, indep::Md5Of({}));
        // The second entry gets a name, a folder and only 3 of its 32 bytes; the handler must be
        // called once, with code 1, before the reader keeps entry x alone.
        toc.insert(toc.end(), {'y', 0, '/', 0, 1, 2, 3});
        MemoryStream stream(indep::Assemble(toc, {}));
        std::vector<std::int32_t> codes;
        TZarReadArchive reader(stream, [&](TZarReadArchive&, std::int32_t& code, std::string) {
            codes.push_back(code);
            code = 0;
        });
        EXPECT_EQ(codes, std::vector<std::int32_t> {1});
        ASSERT_EQ(reader.Count(), 1);
        EXPECT_EQ(reader.GetTocEntry(0).FileName, "x");
    }
}

TEST(ZarReadArchive, EmptyArchiveHasNoEntries)
{
    MemoryStream stream(indep::WriteArchive({}));
    // With no files the compressed table is empty too, so the archive is the 40-byte header alone
    // with a table length of 0.
    ASSERT_EQ(stream.Size(), 40u);
    TZarReadArchive reader(stream);
    EXPECT_EQ(reader.Count(), 0);
    MemoryStream out(Bytes(100, 1));
    try {
        reader.ExtractFileToStream(0, out);
        ADD_FAILURE() << "no index error";
    } catch (const ListIndexError& error) {
        EXPECT_STREQ(error.what(), "List index (0) out of bounds");
    }
    // The refused index still leaves the output empty, so the stream is cleared even when
    // extracting fails at once.
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_THROW((void)reader.GetTocEntry(-1), ListIndexError);
}

TEST(ZarReadArchive, TableEntriesCarryAbsolutePositions)
{
    Bytes bytes = indep::WriteArchive({{"one", kA}, {std::string(300, 'L'), {}}, {"three", kB}});
    auto parsed = indep::ReadArchive(bytes);
    MemoryStream stream(bytes);
    TZarReadArchive reader(stream);
    ASSERT_EQ(reader.Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        TTOCEntry entry = reader.GetTocEntry(i);
        const auto& expected = parsed.entries[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry.FileName, expected.name);
        EXPECT_EQ(entry.FilePath, "/");
        // The reader's positions are absolute: the data area's start plus the table's relative
        // position, so the first entry sits at 40 plus the table's length.
        EXPECT_EQ(entry.Position, parsed.dataStart + expected.storedPosition);
        EXPECT_EQ(entry.CompressedSize, expected.compressedSize);
    }
    EXPECT_EQ(reader.GetTocEntry(0).Position, 40 + parsed.tocLength);
    EXPECT_EQ(reader.GetTocEntry(1).FileName.size(), 300u);  // names of any length are read
}

TEST(ZarReadArchive, ProgressCountsThe1024ByteStepsOfCompressedInput)
{
    // A stored (level 0) stream of 2549 bytes is exactly 2560 compressed bytes.
    Bytes content = MakeBytes(2549, 25, false);
    Bytes packed = indep::Deflate(content, 0);
    ASSERT_EQ(packed.size(), 2560u);
    Bytes empty;
    Bytes toc = indep::TocEntry("stored", "/", 0, 2560, indep::Md5Of(content));
    // The empty entry sits at 2560, the end of the data area, and has no bytes at all; it must
    // unpack to nothing without a single progress call.
    Bytes second = indep::TocEntry("empty", "/", 2560, 0, indep::Md5Of(empty));
    toc.insert(toc.end(), second.begin(), second.end());
    MemoryStream stream(indep::Assemble(toc, packed));
    TZarReadArchive reader(stream);
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    reader.SetOnExtract([&](TZarReadArchive& sender, std::int64_t size, std::int64_t position) {
        EXPECT_EQ(&sender, &reader);
        calls.emplace_back(size, position);
    });
    MemoryStream out;
    reader.ExtractFileToStream(0, out);
    EXPECT_EQ(out.Bytes(), content);
    // There is one call per step of at most 1024 compressed bytes, each giving the entry's
    // compressed size and the bytes read so far: 1024, 2048, then the last 512 to reach 2560.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{2560, 1024}, {2560, 2048}, {2560, 2560}};
    EXPECT_EQ(calls, expected);

    calls.clear();
    reader.ExtractFileToStream(1, out);
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_TRUE(calls.empty());
}

TEST(ZarReadArchive, LargeEntriesAreCheckedLikeSmallOnes)
{
    Bytes big = MakeBytes(3u << 20, 26, false);  // several MiB of compressed bytes
    Bytes bytes = indep::WriteArchive({{"big", big}});
    {
        MemoryStream stream(bytes);
        TZarReadArchive reader(stream);
        MemoryStream out;
        reader.ExtractFileToStream(0, out);
        EXPECT_EQ(out.Bytes(), big);
    }
    // A byte flipped two million bytes into the compressed data, far past the first steps, must
    // still end in a digest error whose Found is the digest of what was written.
    bytes[EntryStart(bytes, 0) + 2'000'000] ^= 0x40;
    MemoryStream stream(bytes);
    TZarReadArchive reader(stream);
    MemoryStream out;
    std::string message;
    EXPECT_EQ(Classify([&] { reader.ExtractFileToStream(0, out); }, &message), Outcome::Checksum);
    EXPECT_EQ(message, "ZLibError(3) Saved=" + DigestToHex(Md5::Of(big.data(), big.size())) +
                           " Found=" + DigestToHex(Md5::Of(out.Memory(), out.Bytes().size())));
}

TEST(ZarReadArchive, FailuresWhileALargeEntryIsUnpackedReachTheCaller)
{
    // Large entries are digested beside the inflating; a failure half-way
    // must still arrive whole, and the reader stay usable.
    Bytes big = MakeBytes(3u << 20, 28, false);
    MemoryStream stream(indep::WriteArchive({{"big", big}}));
    TZarReadArchive reader(stream);
    // The handler raises once 1,500,000 compressed bytes have been read, and that very exception
    // must reach the caller.
    reader.SetOnExtract([](TZarReadArchive&, std::int64_t, std::int64_t position) {
        if (position >= 1'500'000)
            throw std::runtime_error("cancelled by the user");
    });
    MemoryStream out;
    try {
        reader.ExtractFileToStream(0, out);
        ADD_FAILURE() << "the handler's exception was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cancelled by the user");
    }
    reader.SetOnExtract({});
    // Output streams that refuse writes after 0, 1, 300,000 and 2,000,000 bytes must each end in
    // StreamError; the last whole extract then shows that none of these failures left the reader
    // unusable.
    for (std::uint64_t limit : {0u, 1u, 300'000u, 2'000'000u}) {
        test::FailingStream full(limit);
        EXPECT_THROW(reader.ExtractFileToStream(0, full), StreamError) << limit;
    }
    reader.ExtractFileToStream(0, out);
    EXPECT_EQ(out.Bytes(), big);
}

TEST(ZarReadArchive, ProgressHandlerDoesNotChangeWhatIsUnpacked)
{
    // Without a handler the reader inflates in larger steps; damaged entries
    // must still unpack to exactly the same bytes.
    Bytes content = MakeBytes(400000, 27, true);
    Bytes clean = indep::WriteArchive({{"e", content}});
    const std::size_t start = EntryStart(clean, 0);
    const std::size_t end = EntryEnd(clean, 0);
    auto cancel = [](TZarReadArchive&, std::int32_t& code, std::string) { code = 0; };
    // The damage falls at the first bytes, on both sides of the 1024-byte step, in the middle, and
    // near the end of the compressed data.
    for (std::size_t offset : {std::size_t {0}, std::size_t {1}, std::size_t {1023}, std::size_t {1024}, std::size_t {5000},
                               (end - start) / 2, end - start - 5, end - start - 1}) {
        Bytes damaged = clean;
        damaged[start + offset] ^= 0x21;
        MemoryStream stream(damaged);
        // Errors are cancelled so that every damaged entry unpacks to whatever it gives, first
        // without a handler and then with one.
        TZarReadArchive reader(stream, cancel);
        MemoryStream quiet;
        reader.ExtractFileToStream(0, quiet);
        int steps = 0;
        reader.SetOnExtract([&](TZarReadArchive&, std::int64_t, std::int64_t) { ++steps; });
        MemoryStream watched;
        reader.ExtractFileToStream(0, watched);
        EXPECT_EQ(quiet.Bytes(), watched.Bytes()) << offset;
        EXPECT_GE(steps, 1) << offset;  // inflating stops at the first zlib error
        // There is at most one step per started 1024 bytes; 2500 compressed bytes, for example,
        // would allow (2500 + 1023) / 1024 = 3.
        EXPECT_LE(steps, static_cast<int>((end - start + 1023) / 1024)) << offset;
    }
}

TEST(ZarReadArchive, RefusesToExtractIntoItsOwnStream)
{
    Built b = Base();
    MemoryStream stream(b.archive);
    TZarReadArchive reader(stream);
    // Extracting into the stream being read must be refused before a byte of that stream changes.
    EXPECT_THROW(reader.ExtractFileToStream(0, stream), std::invalid_argument);
    EXPECT_EQ(stream.Bytes(), b.archive);
}

TEST(ZarReadArchive, ReadsAnArchiveLyingInAFileStream)
{
    Built b = Base();
    test::TempDir dir;
    test::WriteBytes(dir / "a.zar", b.archive);
    FileStream file(dir / "a.zar", FileStream::Mode::OpenRead);
    TZarReadArchive reader(file);
    MemoryStream out;
    reader.ExtractFileToStream(0, out);
    EXPECT_EQ(out.Bytes(), kA);
}

// A table of contents holds as many whole entries, with the longest names
// and folders the writer stores, as fit in its bound, and they are all read.
// One entry more and it is refused as corrupt while it is inflated, though
// its digest is right and every entry whole.
TEST(ZarReadArchive, ATableOfContentsPastItsBoundIsRefusedAsCorrupt)
{
    // Each entry is 2 × (ZAR_MAX_NAME_BYTES + 1) + 32 bytes, the largest an entry can be, and
    // fitting counts how many whole ones fit in ZAR_MAX_TOC_BYTES.
    const std::string longest(ZAR_MAX_NAME_BYTES, 'n');
    const Bytes entry = indep::TocEntry(longest, longest, 0, 0, indep::Md5Of({}));
    const std::size_t fitting = ZAR_MAX_TOC_BYTES / entry.size();
    for (const std::size_t entries : {fitting, fitting + 1}) {
        SCOPED_TRACE(entries);
        Bytes toc;
        toc.reserve(entry.size() * entries);
        for (std::size_t i = 0; i < entries; ++i)
            toc.insert(toc.end(), entry.begin(), entry.end());
        MemoryStream stream(indep::Assemble(toc, {}));
        std::unique_ptr<TZarReadArchive> reader;
        std::string message;
        const Outcome opened = Classify([&] { reader = std::make_unique<TZarReadArchive>(stream); }, &message);
        if (entries == fitting) {
            ASSERT_STREQ(Name(opened), Name(Outcome::Ok));
            ASSERT_EQ(reader->Count(), static_cast<std::int32_t>(fitting));
            // The last entry is read whole, folder included, and extracts to nothing, since every
            // size is 0.
            EXPECT_EQ(reader->GetTocEntry(reader->Count() - 1).FilePath, longest);
            MemoryStream out;
            reader->ExtractFileToStream(reader->Count() - 1, out);
            EXPECT_EQ(out.Size(), 0u);
        } else {
            EXPECT_STREQ(Name(opened), Name(Outcome::CorruptToc));
            EXPECT_EQ(message, "ZLibError(1) corrupted table of contents");
        }
    }
}

}  // namespace
}  // namespace borvik
