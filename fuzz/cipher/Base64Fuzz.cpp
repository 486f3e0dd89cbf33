// The lenient Base64 decoder on any text: it must stay inside its output
// area, answer at most three bytes per group, and give back whatever the
// encoder wrote.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cipher/base64.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string decoded = borvik::Base64DecodeStr(text);
    Check(decoded.size() <= (size / 4) * 3);
    Check(decoded.size() >= size / 4);

    // The buffer routine into an area of exactly the documented size.
    if (size <= 0x7FFFFFFF) {
        const std::size_t room = (size / 4) * 3;
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[room == 0 ? 1 : room]);
        const std::int32_t n = borvik::Base64Decode(data, out.get(), static_cast<std::int32_t>(size));
        Check(n >= 0 && static_cast<std::size_t>(n) == decoded.size());
        Check(decoded.compare(0, decoded.size(), reinterpret_cast<const char*>(out.get()), decoded.size()) == 0);
    }

    // Every byte string survives encoding and decoding.
    const std::string encoded = borvik::Base64EncodeStr(text);
    Check(encoded.size() == 4 * ((size + 2) / 3));
    Check(borvik::Base64DecodeStr(encoded) == text);
    // What the encoder wrote is its own fixed point.
    Check(borvik::Base64EncodeStr(borvik::Base64DecodeStr(encoded)) == encoded);
    return 0;
}
