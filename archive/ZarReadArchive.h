#pragma once

#include "archive/ZarFormat.h"
#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace borvik {

class TZarReadArchive;

// Progress while one entry is inflated: its compressed size and bytes consumed.
using TZarExtractProgProc = std::function<void(TZarReadArchive& Sender, std::int64_t FileSize, std::int64_t FilePos)>;
// May set ErrorCode to 0 to cancel the error, or to another number to renumber it.
using TZarErrorProc = std::function<void(TZarReadArchive& Sender, std::int32_t& ErrorCode, std::string ErrorStr)>;

// Opens an archive lying in a stream, checks its header and table of contents,
// and unpacks entries by index. The stream stays the caller's and must outlive
// the reader. Numbered errors raise ZarError unless OnError cancels them; a
// stream too short for what the archive claims raises StreamError.
class TZarReadArchive {
public:
    // Opening happens here, so a handler that should see errors 1 and 2 is given here.
    explicit TZarReadArchive(Stream& stream, TZarErrorProc onError = {});
    virtual ~TZarReadArchive() = default;
    TZarReadArchive(const TZarReadArchive&) = delete;
    TZarReadArchive& operator=(const TZarReadArchive&) = delete;

    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(FTocList.size()); }
    // A copy of the entry, with its absolute Position; raises ListIndexError.
    [[nodiscard]] TTOCEntry GetTocEntry(std::int32_t index) const;

    // Empties the destination, then unpacks the entry into it and checks its
    // digest. An entry whose content passes ZAR_MAX_ENTRY_BYTES is refused
    // with StreamError once that many bytes are in the destination.
    void ExtractFileToStream(std::int32_t index, Stream& destination);

    [[nodiscard]] Stream& InStream() const { return *FStream; }

    [[nodiscard]] const TZarExtractProgProc& OnExtract() const { return FOnExtract; }
    void SetOnExtract(TZarExtractProgProc handler) { FOnExtract = std::move(handler); }
    [[nodiscard]] const TZarErrorProc& OnError() const { return FOnError; }
    void SetOnError(TZarErrorProc handler) { FOnError = std::move(handler); }

private:
    void SetStream(Stream& stream);
    void VerifyFile(std::size_t headerBytesRead);
    void ReadTOC();
    void DoError(std::int32_t code, const std::string& text);

    std::vector<TTOCEntry> FTocList;
    TZarErrorProc FOnError;
    TZarExtractProgProc FOnExtract;
    TZarArchiveHeader FHeader;
    Stream* FStream = nullptr;
};

}  // namespace borvik
