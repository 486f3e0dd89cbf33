#pragma once

#include "platform/Md5.h"
#include "platform/Stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace borvik {

// The container's fixed values. Every integer on disk is little-endian.
constexpr std::array<std::uint8_t, 4> ZARFILETYPE = {0x5A, 0x41, 0x52, 0x00};  // "ZAR" and a zero byte
constexpr std::int32_t ZAR_MAJOR_VERSION = 1;
constexpr std::int32_t ZAR_MINOR_VERSION = 0;
constexpr std::int32_t ZAR_MICRO_VERSION = 0;

constexpr std::size_t ZAR_HEADER_SIZE = 40;
// Names and folders are cut to this many bytes when written.
constexpr std::size_t ZAR_MAX_NAME_BYTES = 256;

// The most bytes an uncompressed table of contents may hold: room for 7680
// entries whose name and folder both have the longest length stored (546
// bytes an entry), where a container of the cabinet holds one. The reader
// refuses a larger table as corrupt while it inflates it, so a few bytes of
// crafted table cannot take the memory; the writer makes none larger.
constexpr std::uint64_t ZAR_MAX_TOC_BYTES = std::uint64_t {4} << 20;

// Bytes read from the input, and bytes of output handed to zlib, per step.
constexpr std::size_t MAX_IN_BUF_SIZE = 1024;
constexpr std::size_t MAX_OUT_BUF_SIZE = 1024;

// One entry's compressed bytes are counted in a 32-bit signed integer.
constexpr std::int64_t ZAR_MAX_COMPRESSED_SIZE = 0x7FFFFFFF;

// The most bytes the reader unpacks from one entry, 4 GiB - 1: no container
// of the cabinet holds more, since its sizes are 32-bit counts, so an entry
// that inflates past it (a few MB of crafted zeros under a true digest) is
// refused once that much is out, before it can fill the disk.
constexpr std::uint64_t ZAR_MAX_ENTRY_BYTES = 0xFFFFFFFFull;

// The reader's numbered errors.
constexpr std::int32_t ERR_CORRUPT_TOC = 1;
constexpr std::int32_t ERR_CORRUPT_FILE = 2;
constexpr std::int32_t ERR_CHECKSUM_FAILED = 3;

// The 40 bytes at the start of every archive.
struct TZarArchiveHeader {
    std::array<std::uint8_t, 4> FileType {};
    std::int32_t MajorVersion = 0;
    std::int32_t MinorVersion = 0;
    std::int32_t MicroVersion = 0;
    std::int64_t TocLength = 0;   // bytes of the compressed table of contents at offset 40
    Md5Digest TocMD5Sum {};       // digest of the uncompressed table of contents
};

// One entry of the table of contents. In a reader's table Position is the
// absolute offset in the archive; on disk it counts from the data area.
struct TTOCEntry {
    std::string FileName;
    std::string FilePath;
    std::int64_t Position = 0;
    std::int64_t CompressedSize = 0;
    Md5Digest MD5Sum {};
};

// What the writer learns about one input file while compressing it.
struct TFileInfo {
    std::int64_t CompressedSize = 0;
    Md5Digest MD5Sum {};
};

using ZarHeaderBytes = std::array<std::uint8_t, ZAR_HEADER_SIZE>;

// Little-endian 64-bit fields of the table of contents.
void PutInt64LE(std::uint8_t* out, std::int64_t value);
[[nodiscard]] std::int64_t GetInt64LE(const std::uint8_t* in);

[[nodiscard]] ZarHeaderBytes EncodeHeader(const TZarArchiveHeader& header);
// Bytes past `count` read as zero, as for a stream shorter than a header.
[[nodiscard]] TZarArchiveHeader DecodeHeader(const std::uint8_t* bytes, std::size_t count);

// Appends one table entry: the base name of FileName (after the last "/" or
// "\") and FilePath, each cut to 256 bytes and ended by a zero byte, then
// Position, CompressedSize and MD5Sum.
void WriteTocEntry(const TTOCEntry& entry, Stream& toc);

// 32 lower-case hexadecimal digits, first byte first.
[[nodiscard]] std::string DigestToHex(const Md5Digest& digest);

// The archive reader's numbered failure: "ZLibError(<code>) <text>".
class ZarError : public std::runtime_error {
public:
    ZarError(std::int32_t code, const std::string& text);
    [[nodiscard]] std::int32_t Code() const { return code_; }

private:
    std::int32_t code_;
};

// An index outside a list: "List index (<index>) out of bounds".
class ListIndexError : public std::out_of_range {
public:
    explicit ListIndexError(std::int64_t index);
};

}  // namespace borvik
