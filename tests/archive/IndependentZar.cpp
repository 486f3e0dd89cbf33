/*
 * Writes and reads the archive container with zlib's one-shot compress2 and uncompress and
 * OpenSSL's MD5: a 40-byte header, then the table of contents deflated as one stream, then each
 * file deflated on its own. WriteArchive builds the table from TocEntry pieces and hands it to
 * Assemble. ReadArchive checks the header and the table's digest and splits the table into
 * entries. ExtractEntry then finds, inflates and checks one entry. Malformed input raises
 * std::runtime_error.
 */
#include "IndependentZar.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace borvik::test::indep {

Digest Md5Of(const Bytes& bytes)
{
    Digest digest {};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw std::runtime_error("md5 failed");
    return digest;
}

Bytes Deflate(const Bytes& raw, int level)
{
    // Empty input gives no zlib stream at all, so an empty file takes zero bytes in the data area.
    if (raw.empty())
        return {};
    // compressBound is the worst case, so compress2 cannot run short of room; the vector is then
    // cut to the length it wrote.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(length);
    if (compress2(out.data(), &length, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

Bytes Inflate(const Bytes& packed)
{
    if (packed.empty())
        return {};
    // The one-shot format does not store the unpacked size, so the room is guessed and doubled on
    // each Z_BUF_ERROR. For example, 100 packed bytes try 464, then 928, 1856 and so on, until a
    // failed try above 1 GiB gives up.
    for (std::size_t capacity = packed.size() * 4 + 64;; capacity *= 2) {
        Bytes out(capacity);
        uLongf length = static_cast<uLongf>(capacity);
        int rc = uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size()));
        if (rc == Z_OK) {
            out.resize(length);
            return out;
        }
        if (rc != Z_BUF_ERROR || capacity > (1u << 30))
            throw std::runtime_error("uncompress failed: " + std::to_string(rc));
    }
}

void PutLE32(Bytes& out, std::size_t at, std::int32_t value)
{
    // Writes the low byte first; the cast to unsigned makes the shifts defined for negative
    // values, so -2 is written FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

void PutLE64(Bytes& out, std::size_t at, std::int64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

namespace {

std::int64_t GetLE64(const Bytes& in, std::size_t at)
{
    std::uint64_t v = 0;
    // Builds the number from the highest byte down, so the byte at `at` ends lowest; in.at raises
    // when the number runs past the end.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | in.at(at + i);
    return static_cast<std::int64_t>(v);
}

std::int32_t GetLE32(const Bytes& in, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | in.at(at + i);
    return static_cast<std::int32_t>(v);
}

std::string CString(const Bytes& in, std::size_t& at)
{
    std::string text;
    for (;;) {
        // A name must end in a NUL inside the table; `at` is left just past that NUL, where the
        // next field starts.
        if (at >= in.size())
            throw std::runtime_error("name runs off the table");
        char c = static_cast<char>(in[at++]);
        if (c == '\0')
            return text;
        text += c;
    }
}

}  // namespace

Bytes TocEntry(const std::string& name, const std::string& path, std::int64_t position, std::int64_t size,
               const Digest& digest)
{
    // An entry is the name, a NUL, the folder, a NUL, then 32 bytes of position, compressed size
    // and digest; "x" in "/" takes 2 + 2 + 32 = 36 bytes.
    Bytes out(name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), path.begin(), path.end());
    out.push_back(0);
    std::size_t at = out.size();
    out.resize(at + 16);
    PutLE64(out, at, position);
    PutLE64(out, at + 8, size);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

Bytes Assemble(const Bytes& rawToc, const Bytes& data, Versions versions)
{
    Bytes packedToc = Deflate(rawToc);
    // Header: magic at 0 to 3, the versions at 4, 8 and 12, the compressed table's length at 16
    // and the uncompressed table's MD5 at 24, 40 bytes in all.
    Bytes out(40, 0);
    out[0] = 'Z';
    out[1] = 'A';
    out[2] = 'R';
    out[3] = 0;
    PutLE32(out, 4, versions.major);
    PutLE32(out, 8, versions.minor);
    PutLE32(out, 12, versions.micro);
    PutLE64(out, 16, static_cast<std::int64_t>(packedToc.size()));
    Digest tocDigest = Md5Of(rawToc);
    std::memcpy(out.data() + 24, tocDigest.data(), 16);
    out.insert(out.end(), packedToc.begin(), packedToc.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes WriteArchive(const std::vector<InputFile>& files, Versions versions)
{
    Bytes toc;
    Bytes data;
    for (const auto& file : files) {
        Bytes packed = Deflate(file.content);
        // Positions count from the start of the data area, each entry beginning where the previous
        // one's compressed bytes end; the digest is of the uncompressed content.
        Bytes entry = TocEntry(file.name, "/", static_cast<std::int64_t>(data.size()),
                               static_cast<std::int64_t>(packed.size()), Md5Of(file.content));
        toc.insert(toc.end(), entry.begin(), entry.end());
        data.insert(data.end(), packed.begin(), packed.end());
    }
    return Assemble(toc, data, versions);
}

Archive ReadArchive(const Bytes& archive)
{
    // memcmp over four bytes includes the literal's terminating NUL, so the fourth byte must be
    // zero.
    if (archive.size() < 40 || std::memcmp(archive.data(), "ZAR", 4) != 0)
        throw std::runtime_error("not an archive");
    Archive parsed;
    parsed.major = GetLE32(archive, 4);
    parsed.minor = GetLE32(archive, 8);
    parsed.micro = GetLE32(archive, 12);
    parsed.tocLength = GetLE64(archive, 16);
    if (parsed.tocLength < 0 || static_cast<std::uint64_t>(parsed.tocLength) > archive.size() - 40)
        throw std::runtime_error("table length outside the archive");
    Bytes packed(archive.begin() + 40, archive.begin() + 40 + parsed.tocLength);
    parsed.rawToc = Inflate(packed);
    Digest stored {};
    std::memcpy(stored.data(), archive.data() + 24, 16);
    if (Md5Of(parsed.rawToc) != stored)
        throw std::runtime_error("table digest mismatch");
    parsed.dataStart = 40 + parsed.tocLength;
    std::size_t at = 0;
    while (at < parsed.rawToc.size()) {
        Entry entry;
        entry.name = CString(parsed.rawToc, at);
        entry.path = CString(parsed.rawToc, at);
        // Each entry needs its 32 bytes of numbers and digest after its two names.
        if (parsed.rawToc.size() - at < 32)
            throw std::runtime_error("table ends inside an entry");
        entry.storedPosition = GetLE64(parsed.rawToc, at);
        entry.compressedSize = GetLE64(parsed.rawToc, at + 8);
        std::memcpy(entry.digest.data(), parsed.rawToc.data() + at + 16, 16);
        at += 32;
        parsed.entries.push_back(entry);
    }
    return parsed;
}

Bytes ExtractEntry(const Bytes& archive, const Archive& parsed, std::size_t index)
{
    const Entry& entry = parsed.entries.at(index);
    // Stored positions are relative, so the data area's start is added to reach the entry's bytes.
    std::int64_t start = parsed.dataStart + entry.storedPosition;
    if (entry.storedPosition < 0 || entry.compressedSize < 0 ||
        static_cast<std::uint64_t>(start + entry.compressedSize) > archive.size())
        throw std::runtime_error("entry outside the archive");
    Bytes packed(archive.begin() + start, archive.begin() + start + entry.compressedSize);
    Bytes content = Inflate(packed);
    if (Md5Of(content) != entry.digest)
        throw std::runtime_error("entry digest mismatch");
    return content;
}

}  // namespace borvik::test::indep
