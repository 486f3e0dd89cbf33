#include "archive/ZarWriteArchive.h"

#include "archive/ZarStreams.h"
#include "platform/FileUtils.h"

#include <cstring>
#include <vector>

namespace borvik {

namespace {

// The part after the last "/" or "\".
std::string BaseName(const std::string& path)
{
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A stored name ends at its zero byte, so it may hold none and is cut to 256 bytes.
void WriteName(MemoryStream& toc, const std::string& text)
{
    static const std::uint8_t defaultEmptyByte = 0;
    std::size_t length = std::min(text.find('\0'), text.size());
    length = std::min(length, ZAR_MAX_NAME_BYTES);
    toc.WriteBuffer(text.data(), length);
    toc.WriteBuffer(&defaultEmptyByte, 1);
}

void WriteTocEntry(const TTOCEntry& entry, MemoryStream& toc)
{
    WriteName(toc, BaseName(entry.FileName));
    WriteName(toc, entry.FilePath);
    std::uint8_t numbers[16];
    PutInt64LE(numbers, entry.Position);
    PutInt64LE(numbers + 8, entry.CompressedSize);
    toc.WriteBuffer(numbers, sizeof numbers);
    toc.WriteBuffer(entry.MD5Sum.data(), entry.MD5Sum.size());
}

}  // namespace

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

bool TZarWriteArchive::CreateArchive()
{
    CheckStreamAssigned();
    MemoryStream data;

    TZarArchiveHeader header;
    header.FileType = ZARFILETYPE;
    header.MajorVersion = ZAR_MAJOR_VERSION;
    header.MinorVersion = ZAR_MINOR_VERSION;
    header.MicroVersion = ZAR_MICRO_VERSION;

    // A file that is not there gets no entry, so every stored position stays exact.
    const auto count = FInputFiles->Count();
    std::vector<bool> archived(static_cast<std::size_t>(count), false);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string& name = FInputFiles->GetFileName(i);
        if (name.find('\0') != std::string::npos)
            throw StreamError("Unable to open file \"" + name + "\"");
        if (!FileExists(name))
            continue;
        FileStream file(name, FileStream::Mode::OpenRead);
        zar_detail::StepProc onStep;
        if (FOnCompress)
            onStep = [this, i](std::int64_t size, std::int64_t position) { FOnCompress(*this, i, size, position); };
        auto result = zar_detail::DeflateLoop(file, data, onStep, ZAR_MAX_COMPRESSED_SIZE);
        if (result.exceededLimit)
            throw StreamError("Unable to archive \"" + name + "\": its compressed size would reach 2 GiB");
        FInputFiles->SetFileInfo(i, TFileInfo {result.written, result.inputDigest});
        archived[static_cast<std::size_t>(i)] = true;
    }

    MemoryStream toc;
    std::int64_t position = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!archived[static_cast<std::size_t>(i)])
            continue;
        TFileInfo info = FInputFiles->GetFileInfo(i);
        TTOCEntry entry {FInputFiles->GetFileName(i), FInputFiles->GetPath(i), position, info.CompressedSize, info.MD5Sum};
        WriteTocEntry(entry, toc);
        position += info.CompressedSize;
    }

    MemoryStream packedToc;
    auto packed = zar_detail::DeflateLoop(toc, packedToc, {}, ZAR_MAX_COMPRESSED_SIZE);
    if (packed.exceededLimit)
        throw StreamError("Unable to archive: the table of contents would reach 2 GiB");
    header.TocLength = static_cast<std::int64_t>(packedToc.Size());
    header.TocMD5Sum = packed.inputDigest;

    const ZarHeaderBytes headerBytes = EncodeHeader(header);
    FStream->Seek(0);
    FStream->WriteBuffer(headerBytes.data(), headerBytes.size());
    FStream->WriteBuffer(packedToc.Memory(), packedToc.Bytes().size());
    FStream->WriteBuffer(data.Memory(), data.Bytes().size());
    return true;
}

}  // namespace borvik
