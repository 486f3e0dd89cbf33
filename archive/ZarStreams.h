#pragma once

#include "archive/ZarDigest.h"
#include "archive/ZarFormat.h"
#include "platform/Md5.h"
#include "platform/Stream.h"

#include <cstdint>
#include <functional>

namespace borvik {

// Digest of the stream's whole content; leaves the stream at its end.
[[nodiscard]] Md5Digest StreamMD5(Stream& stream);

// Compresses the whole input, from position 0, into one zlib stream written at
// the output's position; an empty input writes nothing. Answers the bytes
// written; raises StreamError rather than produce 2 GiB or more.
std::int32_t CompressStream(Stream& input, Stream& output);

// Inflates the whole input, from position 0, into the output at its position.
// A damaged stream just ends the output early. Answers the bytes written.
std::int32_t ExtractStream(Stream& input, Stream& output);

namespace zar_detail {

// Called after each input step with the input's size and position.
using StepProc = std::function<void(std::int64_t size, std::int64_t position)>;

struct DeflateResult {
    std::int64_t written = 0;
    Md5Digest inputDigest {};   // of exactly the bytes that were compressed
    bool exceededLimit = false; // stopped: more than `limit` bytes would have been written
};

// The compress loop shared by CompressStream and the writer. Stops with
// exceededLimit set, before writing them, once more than `limit` compressed
// bytes would be produced.
DeflateResult DeflateLoop(Stream& input, Stream& output, const StepProc& onStep, std::int64_t limit);

// The inflate loop shared by ExtractStream and the reader; `digest`, when
// given, receives every byte written to the output, and without a progress
// handler writes the output itself: its Final must follow before the output
// is complete. Raises StreamError, with no more than `most` bytes written,
// when the input inflates to more than `most`.
std::int64_t InflateLoop(Stream& input, Stream& output, const StepProc& onStep, StreamingMd5* digest = nullptr,
                         std::uint64_t most = UINT64_MAX);

}  // namespace zar_detail

}  // namespace borvik
