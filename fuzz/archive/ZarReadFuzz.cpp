// Feeds arbitrary bytes to the archive reader and unpacks every entry. The
// only failures allowed are the reader's numbered errors and stream errors;
// anything else escapes and is reported as a crash.
//
// The first byte picks how errors are handled: odd cancels every numbered
// error, so that tables whose digest does not match are still parsed and
// their entries unpacked (a fuzzer cannot forge the digest itself).

#include "archive/ZarReadArchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace borvik;
    if (size == 0)
        return 0;
    const bool cancelErrors = (data[0] & 1) != 0;
    MemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
    TZarErrorProc onError;
    if (cancelErrors)
        onError = [](TZarReadArchive&, std::int32_t& code, std::string) { code = 0; };
    try {
        TZarReadArchive reader(stream, onError);
        std::int64_t lastPosition = 0;
        reader.SetOnExtract([&](TZarReadArchive&, std::int64_t fileSize, std::int64_t filePos) {
            if (filePos <= lastPosition || filePos > fileSize)
                __builtin_trap();  // progress must move forward within the entry
            lastPosition = filePos;
        });
        for (std::int32_t i = 0; i < reader.Count(); ++i) {
            MemoryStream out;
            lastPosition = 0;
            try {
                reader.ExtractFileToStream(i, out);
            } catch (const ZarError&) {
            } catch (const StreamError&) {
            }
        }
    } catch (const ZarError&) {
    } catch (const StreamError&) {
    }
    return 0;
}
