#pragma once

#include "archive/ZarFilesList.h"
#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace borvik {

class TZarWriteArchive;

// Progress while one input file is compressed: its index, size and bytes consumed.
using TZarCompressProgProc =
    std::function<void(TZarWriteArchive& Sender, std::int32_t FileIndex, std::int64_t FileSize, std::int64_t FilePos)>;

// Builds one archive from the files listed in InputFiles() and writes it to
// OutStream() from position 0 (the stream is not truncated first).
class TZarWriteArchive {
public:
    TZarWriteArchive();
    virtual ~TZarWriteArchive();
    TZarWriteArchive(const TZarWriteArchive&) = delete;
    TZarWriteArchive& operator=(const TZarWriteArchive&) = delete;

    [[nodiscard]] TZarFilesList& InputFiles() { return *FInputFiles; }
    [[nodiscard]] const TZarFilesList& InputFiles() const { return *FInputFiles; }

    // None until set, or until CreateArchive makes an in-memory stream of its own.
    [[nodiscard]] Stream* OutStream() const { return FStream; }
    // The stream stays the caller's; it must outlive the writer's use of it.
    void SetStream(Stream* stream);

    [[nodiscard]] const TZarCompressProgProc& OnCompress() const { return FOnCompress; }
    void SetOnCompress(TZarCompressProgProc handler) { FOnCompress = std::move(handler); }

    // Compresses every listed file that exists, then writes header, table and
    // data in one pass. Answers true; failures raise, with the output untouched.
    [[nodiscard]] bool CreateArchive();

private:
    void CheckStreamAssigned();

    std::unique_ptr<TZarFilesList> FInputFiles;
    TZarCompressProgProc FOnCompress;
    Stream* FStream = nullptr;
    bool FStreamOwner = false;
    std::unique_ptr<Stream> ownedStream_;
};

}  // namespace borvik
