#include "archive/ZarWriteArchive.h"

#include "archive/ZarStreams.h"
#include "platform/FileUtils.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace borvik {

TZarWriteArchive::TZarWriteArchive() : FInputFiles(std::make_unique<TZarFilesList>()) {}

TZarWriteArchive::~TZarWriteArchive() = default;

void TZarWriteArchive::SetStream(Stream* stream)
{
    if (stream == FStream)
        return;
    // A stream of our own stays alive until the writer goes, in case the
    // caller still reads it through a pointer taken earlier.
    FStream = stream;
    FStreamOwner = false;
}

void TZarWriteArchive::CheckStreamAssigned()
{
    if (FStream != nullptr)
        return;
    ownedStream_ = std::make_unique<MemoryStream>();
    FStream = ownedStream_.get();
    FStreamOwner = true;
}

namespace {

// Most bytes the packed table of `entries` entries can take: each entry holds
// two names of at most 256 bytes with their zero bytes and 32 bytes of
// numbers, and deflate at these settings adds no more than zlib's bound.
std::uint64_t PackedTocBound(std::int32_t entries)
{
    const auto raw = static_cast<uLong>(entries) * (2 * (ZAR_MAX_NAME_BYTES + 1) + 8 + 8 + 16);
    return compressBound(raw);
}

// Moves `count` bytes of the stream from `from` to `to`, front to back
// when moving down and back to front when moving up, so nothing is
// overwritten before it is moved.
void MoveWithin(Stream& stream, std::uint64_t from, std::uint64_t to, std::uint64_t count)
{
    if (from == to || count == 0)
        return;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(count, std::uint64_t {1} << 20)));
    for (std::uint64_t done = 0; done < count;) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, buffer.size()));
        const std::uint64_t offset = to < from ? done : count - done - step;
        stream.Seek(from + offset);
        stream.ReadBuffer(buffer.data(), step);
        stream.Seek(to + offset);
        stream.WriteBuffer(buffer.data(), step);
        done += step;
    }
}

}  // namespace

bool TZarWriteArchive::CreateArchive()
{
    CheckStreamAssigned();

    TZarArchiveHeader header;
    header.FileType = ZARFILETYPE;
    header.MajorVersion = ZAR_MAJOR_VERSION;
    header.MinorVersion = ZAR_MINOR_VERSION;
    header.MicroVersion = ZAR_MICRO_VERSION;
    const auto count = FInputFiles->Count();

    // The data area follows the table, whose size is known only at the end,
    // so it is gathered first. An empty output that can be written over
    // gathers it in place, behind room for the largest table, and it moves
    // down when the table is known: no second copy of the archive is ever
    // held. A progress handler sees the output untouched until the end, as
    // it would otherwise.
    const bool inPlace = !FOnCompress && FStream->RandomAccess() && FStream->Size() == 0;
    MemoryStream scratch;
    Stream& data = inPlace ? *FStream : scratch;
    const std::uint64_t dataStart = inPlace ? ZAR_HEADER_SIZE + PackedTocBound(count) : 0;
    try {
        data.Seek(dataStart);

        // A file that is not there gets no entry, so every stored position stays exact.
        std::vector<bool> archived(static_cast<std::size_t>(count), false);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::string name = FInputFiles->GetFileName(i);  // a copy: a progress handler may change the list
            Stream* given = FInputFiles->GetStream(i);
            std::unique_ptr<FileStream> file;
            if (given == nullptr) {
                if (name.find('\0') != std::string::npos)
                    throw StreamError("Unable to open file \"" + name + "\"");
                if (!FileExists(name))
                    continue;
                file = std::make_unique<FileStream>(name, FileStream::Mode::OpenRead);
            }
            zar_detail::StepProc onStep;
            if (FOnCompress)
                onStep = [this, i](std::int64_t size, std::int64_t position) { FOnCompress(*this, i, size, position); };
            auto result = zar_detail::DeflateLoop(given ? *given : *file, data, onStep, ZAR_MAX_COMPRESSED_SIZE);
            if (result.exceededLimit)
                throw StreamError("Unable to archive \"" + name + "\": its compressed size would reach 2 GiB");
            FInputFiles->SetFileInfo(i, TFileInfo {result.written, result.inputDigest});
            archived[static_cast<std::size_t>(i)] = true;
        }
        const std::uint64_t dataSize = data.Position() - dataStart;

        MemoryStream toc;
        std::int64_t position = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (!archived[static_cast<std::size_t>(i)])
                continue;
            TFileInfo info = FInputFiles->GetFileInfo(i);
            TTOCEntry entry {FInputFiles->GetFileName(i), FInputFiles->GetPath(i), position, info.CompressedSize,
                             info.MD5Sum};
            WriteTocEntry(entry, toc);
            position += info.CompressedSize;
        }

        // A reader refuses a larger table, so none is made.
        if (toc.Size() > ZAR_MAX_TOC_BYTES)
            throw StreamError("Unable to archive: the table of contents of " + std::to_string(count) +
                              " files would be larger than a reader accepts");
        MemoryStream packedToc;
        auto packed = zar_detail::DeflateLoop(toc, packedToc, {}, ZAR_MAX_COMPRESSED_SIZE);
        if (packed.exceededLimit)
            throw StreamError("Unable to archive: the table of contents would reach 2 GiB");
        header.TocLength = static_cast<std::int64_t>(packedToc.Size());
        header.TocMD5Sum = packed.inputDigest;

        const ZarHeaderBytes headerBytes = EncodeHeader(header);
        const std::uint64_t dataEnd = ZAR_HEADER_SIZE + packedToc.Size() + dataSize;
        if (inPlace)
            MoveWithin(*FStream, dataStart, ZAR_HEADER_SIZE + packedToc.Size(), dataSize);
        FStream->Seek(0);
        FStream->WriteBuffer(headerBytes.data(), headerBytes.size());
        FStream->WriteBuffer(packedToc.Memory(), packedToc.Size());
        if (inPlace) {
            FStream->SetSize(dataEnd);
            FStream->Seek(dataEnd);
        } else {
            FStream->WriteBuffer(scratch.Memory(), static_cast<std::size_t>(scratch.Size()));
        }
    } catch (...) {
        if (inPlace) {
            try {
                FStream->SetSize(0);  // as untouched as it was: empty
                FStream->Seek(0);
            } catch (...) {
                // The first failure is the one to report.
            }
        }
        throw;
    }
    return true;
}

}  // namespace borvik
