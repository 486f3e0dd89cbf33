/*
 * Converts the archive's 40-byte header and its table entries to and from their little-endian byte
 * layout, turns a digest into hex text, and builds the text of the two error types. The header
 * holds four type bytes, three 32-bit versions at offsets 4, 8 and 12, the 64-bit table length at
 * 16 and the table digest at 24.
 */
#include "archive/ZarFormat.h"

#include <algorithm>
#include <cstring>

namespace borvik {

namespace {

void PutLE32(std::uint8_t* out, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    // Byte i takes bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutLE64(std::uint8_t* out, std::int64_t value)
{
    auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t GetLE32(const std::uint8_t* in)
{
    std::uint32_t v = 0;
    // Built from the last byte back, so bytes 04 03 02 01 give 0x01020304.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | in[i];
    return static_cast<std::int32_t>(v);
}

}  // namespace

void PutInt64LE(std::uint8_t* out, std::int64_t value)
{
    PutLE64(out, value);
}

std::int64_t GetInt64LE(const std::uint8_t* in)
{
    std::uint64_t v = 0;
    // Same byte order as GetLE32, over eight bytes.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | in[i];
    return static_cast<std::int64_t>(v);
}

ZarHeaderBytes EncodeHeader(const TZarArchiveHeader& header)
{
    ZarHeaderBytes bytes {};
    std::memcpy(bytes.data(), header.FileType.data(), 4);
    PutLE32(bytes.data() + 4, header.MajorVersion);
    PutLE32(bytes.data() + 8, header.MinorVersion);
    PutLE32(bytes.data() + 12, header.MicroVersion);
    PutLE64(bytes.data() + 16, header.TocLength);
    std::memcpy(bytes.data() + 24, header.TocMD5Sum.data(), 16);
    return bytes;
}

TZarArchiveHeader DecodeHeader(const std::uint8_t* bytes, std::size_t count)
{
    ZarHeaderBytes full {};
    // A short input is copied as far as it goes and the rest stays zero; bytes beyond 40 are
    // ignored.
    std::memcpy(full.data(), bytes, count < full.size() ? count : full.size());
    TZarArchiveHeader header;
    std::memcpy(header.FileType.data(), full.data(), 4);
    header.MajorVersion = GetLE32(full.data() + 4);
    header.MinorVersion = GetLE32(full.data() + 8);
    header.MicroVersion = GetLE32(full.data() + 12);
    header.TocLength = GetInt64LE(full.data() + 16);
    std::memcpy(header.TocMD5Sum.data(), full.data() + 24, 16);
    return header;
}

std::string DigestToHex(const Md5Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t byte : digest) {
        // High nibble first, so 0xA5 becomes "a5".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

namespace {

// The part after the last "/" or "\".
std::string BaseName(const std::string& path)
{
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A stored name ends at its zero byte, so it may hold none; cut to 256 bytes.
void WriteName(Stream& toc, const std::string& text)
{
    static const std::uint8_t defaultEmptyByte = 0;
    // Without a zero byte, find answers npos and min keeps the whole size; "ab\0c" is stored as
    // "ab".
    std::size_t length = std::min(text.find('\0'), text.size());
    length = std::min(length, ZAR_MAX_NAME_BYTES);
    toc.WriteBuffer(text.data(), length);
    // The terminating zero is always written, even for an empty name.
    toc.WriteBuffer(&defaultEmptyByte, 1);
}

}  // namespace

void WriteTocEntry(const TTOCEntry& entry, Stream& toc)
{
    // Only the base name is stored; the folder comes from FilePath.
    WriteName(toc, BaseName(entry.FileName));
    WriteName(toc, entry.FilePath);
    // Position takes bytes 0 to 7 and CompressedSize bytes 8 to 15; the 16-byte digest follows as
    // it is.
    std::uint8_t numbers[16];
    PutInt64LE(numbers, entry.Position);
    PutInt64LE(numbers + 8, entry.CompressedSize);
    toc.WriteBuffer(numbers, sizeof numbers);
    toc.WriteBuffer(entry.MD5Sum.data(), entry.MD5Sum.size());
}

ZarError::ZarError(std::int32_t code, const std::string& text)
    : std::runtime_error("ZLibError(" + std::to_string(code) + ") " + text), code_(code)
{
}

ListIndexError::ListIndexError(std::int64_t index)
    : std::out_of_range("List index (" + std::to_string(index) + ") out of bounds")
{
}

}  // namespace borvik
