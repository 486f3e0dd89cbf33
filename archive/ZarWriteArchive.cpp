#include "archive/ZarWriteArchive.h"

#include "archive/ZarStreams.h"
#include "platform/FileUtils.h"

#include <cstring>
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
        const std::string name = FInputFiles->GetFileName(i);  // a copy: a progress handler may change the list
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
