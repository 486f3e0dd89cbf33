#include "archive/ZarReadArchive.h"

#include "archive/ZarStreamWindow.h"
#include "archive/ZarStreams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace borvik {

namespace {

constexpr std::size_t kEntryDigestChunk = std::size_t {1} << 20;
constexpr std::size_t kEntryDigestChunks = 8;

const char* const kCorruptToc = "corrupted table of contents";
const char* const kCorruptFile = "corrupt file or not a correct file type";

// The `count` bytes at `position` of the stream, after making sure the
// stream holds them, so that nothing is read or sized from a stored number
// that points outside it.
zar_detail::StreamWindow CheckedRange(Stream& stream, std::int64_t position, std::int64_t count)
{
    const std::uint64_t size = stream.Size();
    if (position < 0 || count < 0 || static_cast<std::uint64_t>(position) > size ||
        static_cast<std::uint64_t>(count) > size - static_cast<std::uint64_t>(position))
        throw StreamError("Stream read error");
    return zar_detail::StreamWindow(stream, static_cast<std::uint64_t>(position), static_cast<std::uint64_t>(count));
}

// The uncompressed table of contents as it is inflated, refusing to grow
// past `limit`: the inflating stops there, with what came before kept.
class BoundedTable : public MemoryStream {
public:
    explicit BoundedTable(std::uint64_t limit) : limit_(limit) {}

    std::size_t Write(const void* buffer, std::size_t count) override
    {
        if (Position() > limit_ || count > limit_ - Position()) {
            exceeded_ = true;
            throw StreamError("Stream write error");
        }
        return MemoryStream::Write(buffer, count);
    }
    [[nodiscard]] bool Exceeded() const { return exceeded_; }

private:
    std::uint64_t limit_;
    bool exceeded_ = false;
};

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

}  // namespace

TZarReadArchive::TZarReadArchive(Stream& stream, TZarErrorProc onError) : FOnError(std::move(onError))
{
    SetStream(stream);
}

void TZarReadArchive::SetStream(Stream& stream)
{
    FStream = &stream;
    FTocList.clear();
    std::uint8_t bytes[ZAR_HEADER_SIZE] {};
    FStream->Seek(0);
    std::size_t got = FStream->ReadUpTo(bytes, sizeof bytes);
    FHeader = DecodeHeader(bytes, got);
    VerifyFile(got);
    ReadTOC();
}

void TZarReadArchive::VerifyFile(std::size_t headerBytesRead)
{
    // "ZAR" and a zero byte padded in by a short read is still not an archive.
    const auto& type = FHeader.FileType;
    auto end = std::find(type.begin(), type.end(), std::uint8_t {0});
    static const char magic[] = "ZAR";
    bool same = static_cast<std::size_t>(end - type.begin()) == std::strlen(magic) &&
                std::equal(type.begin(), end, reinterpret_cast<const std::uint8_t*>(magic));
    if (!same || headerBytesRead < ZARFILETYPE.size())
        DoError(ERR_CORRUPT_FILE, kCorruptFile);
}

void TZarReadArchive::ReadTOC()
{
    BoundedTable table(ZAR_MAX_TOC_BYTES);
    if (FHeader.TocLength > 0) {
        zar_detail::StreamWindow packed = CheckedRange(*FStream, static_cast<std::int64_t>(ZAR_HEADER_SIZE), FHeader.TocLength);
        try {
            zar_detail::InflateLoop(packed, table, {});
        } catch (const StreamError&) {
            if (!table.Exceeded())
                throw;
        }
    }
    // A table larger than any writer makes is reported as corrupt once, like a wrong digest.
    if (table.Exceeded() || StreamMD5(table) != FHeader.TocMD5Sum)
        DoError(ERR_CORRUPT_TOC, kCorruptToc);

    // TocLength was checked against the stream size above when positive, so this cannot overflow.
    const std::int64_t offset = static_cast<std::int64_t>(ZAR_HEADER_SIZE) + FHeader.TocLength;
    const ByteBuffer& bytes = table.Bytes();
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const finish = begin + bytes.size();
    const std::uint8_t* cursor = begin;

    auto readName = [&](std::string& text) {
        const std::uint8_t* zero = std::find(cursor, finish, std::uint8_t {0});
        if (zero == finish)
            return false;
        text.assign(reinterpret_cast<const char*>(cursor), static_cast<std::size_t>(zero - cursor));
        cursor = zero + 1;
        return true;
    };

    while (cursor != finish) {
        TTOCEntry entry;
        // A table that ends inside an entry is corrupt; its partial entry is never used.
        if (!readName(entry.FileName) || !readName(entry.FilePath) || finish - cursor < 8 + 8 + 16) {
            DoError(ERR_CORRUPT_TOC, kCorruptToc);
            break;
        }
        entry.Position = SaturatingAdd(GetInt64LE(cursor), offset);
        entry.CompressedSize = GetInt64LE(cursor + 8);
        std::memcpy(entry.MD5Sum.data(), cursor + 16, 16);
        cursor += 32;
        FTocList.push_back(std::move(entry));
    }
}

void TZarReadArchive::DoError(std::int32_t code, const std::string& text)
{
    std::int32_t errorCode = code;
    if (FOnError)
        FOnError(*this, errorCode, text);
    if (errorCode != 0)
        throw ZarError(errorCode, text);
}

TTOCEntry TZarReadArchive::GetTocEntry(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw ListIndexError(index);
    return FTocList[static_cast<std::size_t>(index)];
}

void TZarReadArchive::ExtractFileToStream(std::int32_t index, Stream& destination)
{
    // Emptying the archive's own stream would destroy what is to be read.
    if (&destination == FStream)
        throw std::invalid_argument("An archive cannot be extracted into its own stream");
    destination.Seek(0);
    destination.SetSize(0);
    const TTOCEntry entry = GetTocEntry(index);

    // Inflated straight from the archive stream rather than from a copy of the entry's bytes.
    zar_detail::StreamWindow packed = entry.CompressedSize > 0 ? CheckedRange(*FStream, entry.Position, entry.CompressedSize)
                                                               : zar_detail::StreamWindow(*FStream, 0, 0);

    zar_detail::StepProc onStep;
    if (FOnExtract)
        onStep = [this](std::int64_t size, std::int64_t position) { FOnExtract(*this, size, position); };
    // The digest is taken of the bytes as they are written to the destination,
    // which from position 0 of an emptied stream is its whole content.
    // Inflating outruns the digest in places: chunks enough that it never waits.
    zar_detail::StreamingMd5 digest(packed.Size() >= zar_detail::kBackgroundDigestFrom, kEntryDigestChunk,
                                    kEntryDigestChunks);
    zar_detail::InflateLoop(packed, destination, onStep, &digest, ZAR_MAX_ENTRY_BYTES);
    const Md5Digest found = digest.Final();
    if (found != entry.MD5Sum)
        DoError(ERR_CHECKSUM_FAILED, "Saved=" + DigestToHex(entry.MD5Sum) + " Found=" + DigestToHex(found));
}

}  // namespace borvik
