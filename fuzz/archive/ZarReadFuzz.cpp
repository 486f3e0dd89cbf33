// Feeds arbitrary bytes to the archive reader and unpacks every entry. The
// only failures allowed are the reader's numbered errors and stream errors;
// anything else escapes and is reported as a crash.
//
// The first byte picks how errors are handled: odd cancels every numbered
// error, so that tables whose digest does not match are still parsed and
// their entries unpacked (a fuzzer cannot forge the digest itself).
// Every entry is unpacked twice, without and with a progress handler (which
// makes the reader inflate in 1024-byte steps); both must end alike.

#include "archive/ZarReadArchive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// How one unpacking ended: 0 normally, else the error's code, -1 a stream error.
int Unpack(borvik::TZarReadArchive& reader, std::int32_t index, borvik::MemoryStream& out)
{
    try {
        reader.ExtractFileToStream(index, out);
        return 0;
    } catch (const borvik::ZarError& error) {
        return error.Code();
    } catch (const borvik::StreamError&) {
        return -1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace borvik;
    if (size == 0)
        return 0;
    MemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
    TZarErrorProc onError;
    if ((data[0] & 1) != 0)
        onError = [](TZarReadArchive&, std::int32_t& code, std::string) { code = 0; };
    try {
        TZarReadArchive reader(stream, onError);
        for (std::int32_t i = 0; i < reader.Count(); ++i) {
            MemoryStream quiet;
            int quietEnd = Unpack(reader, i, quiet);

            std::int64_t lastPosition = 0;
            reader.SetOnExtract([&](TZarReadArchive&, std::int64_t fileSize, std::int64_t filePos) {
                if (filePos <= lastPosition || filePos > fileSize)
                    __builtin_trap();  // progress must move forward within the entry
                lastPosition = filePos;
            });
            MemoryStream watched;
            int watchedEnd = Unpack(reader, i, watched);
            reader.SetOnExtract({});
            if (quietEnd != watchedEnd || quiet.Bytes() != watched.Bytes())
                __builtin_trap();  // the step size must not change the result
        }
    } catch (const ZarError&) {
    } catch (const StreamError&) {
    }
    return 0;
}
