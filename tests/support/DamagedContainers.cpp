#include "tests/support/DamagedContainers.h"

#include "tests/archive/IndependentZar.h"

#include <exception>

namespace borvik::test {

using indep::Bytes;

std::vector<StoredBody> DamagedBodies(const Bytes& content)
{
    const Bytes packed = indep::Deflate(content);
    const auto packedSize = static_cast<std::int64_t>(packed.size());
    const indep::Digest digest = indep::Md5Of(content);
    const Bytes whole = indep::Assemble(indep::TocEntry("borvik_ziptmp_1.tmp", "/", 0, packedSize, digest), packed);

    indep::Digest wrong = digest;
    wrong[0] ^= 0x01;
    Bytes tableDigest = whole;
    tableDigest[24] ^= 0x01;  // the header's digest of the table
    Bytes tableLength = whole;
    indep::PutLE64(tableLength, 16, static_cast<std::int64_t>(whole.size()));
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
