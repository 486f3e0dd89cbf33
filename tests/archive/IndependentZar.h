#pragma once

// A second, separately written reader and writer of the container, built only
// from zlib's one-shot calls and OpenSSL's MD5, to cross-check ours.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace borvik::test::indep {

using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, 16>;

Digest Md5Of(const Bytes& bytes);
Bytes Deflate(const Bytes& raw, int level = -1);        // compress2; nothing for empty input
Bytes Inflate(const Bytes& packed);                     // uncompress; raises on any zlib error

struct InputFile {
    std::string name;   // stored as given (already a base name)
    Bytes content;
};

struct Versions {
    std::int32_t major = 1, minor = 0, micro = 0;
};

// One uncompressed table entry.
Bytes TocEntry(const std::string& name, const std::string& path, std::int64_t position, std::int64_t size,
               const Digest& digest);
// Header + compressed table + data, from a ready uncompressed table.
Bytes Assemble(const Bytes& rawToc, const Bytes& data, Versions versions = {});
Bytes WriteArchive(const std::vector<InputFile>& files, Versions versions = {});

struct Entry {
    std::string name;
    std::string path;
    std::int64_t storedPosition = 0;
    std::int64_t compressedSize = 0;
    Digest digest {};
};

struct Archive {
    std::int32_t major = 0, minor = 0, micro = 0;
    std::int64_t tocLength = 0;
    Bytes rawToc;
    std::vector<Entry> entries;
    std::int64_t dataStart = 0;
};

// Raises std::runtime_error on anything that is not a whole, valid archive.
Archive ReadArchive(const Bytes& archive);
Bytes ExtractEntry(const Bytes& archive, const Archive& parsed, std::size_t index);

void PutLE32(Bytes& out, std::size_t at, std::int32_t value);
void PutLE64(Bytes& out, std::size_t at, std::int64_t value);

}  // namespace borvik::test::indep
