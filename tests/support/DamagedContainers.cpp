/*
 * Builds bodies a reader must refuse: containers written with the independent writer and then
 * damaged, and one enormous deflated table. It also gives the independent reader's verdict on any
 * body. DamagedBodies assembles one sound single-entry container and derives its variants by
 * flipping digest bits, cutting bytes, or rewriting lengths and the entry. TableOfZeros builds its
 * container once, from DeflatedZeros, and caches it for the life of the process.
 */
#include "tests/support/DamagedContainers.h"

#include "tests/archive/IndependentZar.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace borvik::test {

using indep::Bytes;

std::vector<StoredBody> DamagedBodies(const Bytes& content)
{
    const Bytes packed = indep::Deflate(content);
    const auto packedSize = static_cast<std::int64_t>(packed.size());
    const indep::Digest digest = indep::Md5Of(content);
    const Bytes whole = indep::Assemble(indep::TocEntry("borvik_ziptmp_1.tmp", "/", 0, packedSize, digest), packed);

    indep::Digest wrong = digest;
    // Flipping one bit makes the entry's stored digest disagree with its content.
    wrong[0] ^= 0x01;
    Bytes tableDigest = whole;
    tableDigest[24] ^= 0x01;  // the header's digest of the table
    Bytes tableLength = whole;
    // The little-endian 64-bit field at offset 16 is set to the whole container's size, which runs
    // past the bytes that exist.
    indep::PutLE64(tableLength, 16, static_cast<std::int64_t>(whole.size()));
    // The container's magic is followed by 300 bytes from i*37+11 truncated to a byte, so only the
    // start looks right.
    Bytes garbage = {'Z', 'A', 'R', 0};
    for (int i = 0; i < 300; ++i)
        garbage.push_back(static_cast<std::uint8_t>(i * 37 + 11));

    return {
        {"wrong entry digest", indep::Assemble(indep::TocEntry("e", "/", 0, packedSize, wrong), packed), true},
        {"wrong table digest", tableDigest, true},
        {"cut short in the entry", Bytes(whole.begin(), whole.end() - 9), true},
        {"cut short in the header", Bytes(whole.begin(), whole.begin() + 20), true},
        {"entry length past the end", indep::Assemble(indep::TocEntry("e", "/", 0, packedSize + 500, digest), packed),
         true},
        {"entry length short", indep::Assemble(indep::TocEntry("e", "/", 0, packedSize / 2, digest), packed), true},
        {"table length past the end", tableLength, true},
        {"no entry", indep::Assemble({}, {}), true},
        {"ZAR header, garbage after", garbage, true},
        {"no container at all", Bytes {'p', 'l', 'a', 'i', 'n', ' ', 'b', 'o', 'd', 'y'}, false},
    };
}

namespace {

// 1 GiB of zero bytes as one zlib stream, deflated piece by piece so that
// the zeros are never held at once.
Bytes DeflatedZeros()
{
    z_stream z {};
    // Level 9 with Z_RLE, since runs of zeros need only run-length matches; window and memory
    // levels are the usual 15 and 8.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // A 1 MiB buffer fed 1024 times makes 1 GiB of input.
    const Bytes zeros(std::size_t {1} << 20, 0);
    Bytes packed;
    std::uint8_t out[1 << 16];
    for (int piece = 0; piece < 1024; ++piece) {
        z.next_in = const_cast<std::uint8_t*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        // Only the last piece finishes the stream; earlier pieces let deflate hold back output.
        const int flush = piece == 1023 ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            rc = deflate(&z, flush);
            packed.insert(packed.end(), out, out + (sizeof out - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    return packed;
}

}  // namespace

const Bytes& TableOfZeros()
{
    // A function-local static, so the gigabyte is deflated on the first call only.
    static const Bytes container = [] {
        const Bytes packed = DeflatedZeros();
        Bytes header = {'Z', 'A', 'R', 0};
        header.resize(40, 0);
        indep::PutLE32(header, 4, 1);
        indep::PutLE64(header, 16, static_cast<std::int64_t>(packed.size()));
        // The digest of empty input is placed at offset 24, so it cannot match the inflated table.
        const indep::Digest empty = indep::Md5Of({});
        std::copy(empty.begin(), empty.end(), header.begin() + 24);
        header.insert(header.end(), packed.begin(), packed.end());
        return header;
    }();
    return container;
}

// Any exception from reading the table or extracting entry 0 counts as a refusal.
bool IndependentReaderAccepts(const Bytes& bytes)
{
    try {
        const indep::Archive archive = indep::ReadArchive(bytes);
        (void)indep::ExtractEntry(bytes, archive, 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace borvik::test
