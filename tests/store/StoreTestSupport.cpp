/*
 * Implements the helpers the document tests share. DocumentCabinet's constructor points the system
 * temporary directory at a fresh directory inside the test cabinet and swaps in a fixed pass
 * phrase and clock; its destructor puts the key and clock back. The byte readers and writers throw
 * on failure instead of answering empty. ReferenceEncrypt and ParseContainer build or read the
 * stored forms from reference cipher pieces, OpenSSL's MD5 and zlib, so tests can compare the
 * program's output with a reading made apart from it.
 */
#include "tests/store/StoreTestSupport.h"

#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/Database.h"
#include "store/SharedState.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace borvik::test {

const char* const DocumentCabinet::kPassPhrase = "phrase of the document tests";

// Members are built in declaration order: cabinet_ before tempDir_, which reads its directory, and
// tempDir_ before tmpdir_, which takes its text; reordering the declarations would read members
// not yet built.
DocumentCabinet::DocumentCabinet()
    : temp_("TEMP", nullptr), tmp_("TMP", nullptr), tempDir_(cabinet_.Dir() / "tmp/"),
      tmpdir_("TMPDIR", tempDir_.c_str()), oldKey_(ENCRYPTION_KEY)
{
    (void)ForceDirectories(tempDir_);
    (void)ForceDirectories(cabinet_.Dir() / "outside");
    // The previous key was saved in oldKey_ during construction so the destructor can restore it.
    ENCRYPTION_KEY = kPassPhrase;
    // A test cabinet needs no protection against power loss; this keeps the suite quick.
    cabinet_.Exec("PRAGMA synchronous=OFF");
    // Every clock read answers kClock until the destructor clears the override.
    SetClockForTesting([] { return UnixSeconds {kClock}; });
}

// The body runs before members are destroyed, so key and clock are restored while the environment
// overrides still stand; those unwind afterwards in reverse declaration order.
DocumentCabinet::~DocumentCabinet()
{
    SetClockForTesting({});
    ENCRYPTION_KEY = oldKey_;
}

std::string DocumentCabinet::InFolder(std::int32_t folder, const std::string& name) const
{
    // Folder 3 with name "a.pdf" gives FilesDir followed by "3/a.pdf".
    return Shared().FilesDir + std::to_string(folder) + "/" + name;
}

std::vector<std::string> DocumentCabinet::TempFiles() const
{
    return ListFilesByMask(tempDir_, "*");
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file throws rather than answering no bytes, so an empty result
    // always means an empty file.
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failure to open and a failure to write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::int32_t Number(DocumentCabinet& cab, const std::string& sql)
{
    return GetIntegerField(cab.Cabinet().Conn(), sql);
}

std::string Text(DocumentCabinet& cab, const std::string& sql)
{
    return GetStringField(cab.Cabinet().Conn(), sql);
}

Bytes ReferenceEncrypt(const std::string& pass, const Bytes& plain)
{
    // The key is RefSha256 of the pass phrase, and the IV is RefAesBlock of that key over 16 zero
    // bytes.
    const Bytes key = RefSha256(ToBytes(pass));
    const Bytes iv = RefAesBlock(key, Bytes(16, 0));
    // Only whole 16-byte blocks go through CBC; for 20 bytes, whole is 16 and the last 4 bytes are
    // handled below.
    const std::size_t whole = plain.size() / 16 * 16;
    Bytes out = RefCipher("AES-256-CBC", key, iv, Bytes(plain.begin(), plain.begin() + static_cast<long>(whole)), true);
    // The tail's key stream is the AES block of the last cipher block, or of the IV when there is
    // no whole block (for 5 bytes, whole is 0).
    const Bytes last = whole == 0 ? iv : Bytes(out.end() - 16, out.end());
    const Bytes stream = RefAesBlock(key, last);
    // Each tail byte is XORed with the stream byte at the same offset, so the tail keeps its
    // length.
    for (std::size_t i = whole; i < plain.size(); ++i)
        out.push_back(plain[i] ^ stream[i - whole]);
    return out;
}

namespace {

Bytes Md5(const Bytes& data)
{
    Bytes digest(16);
    unsigned int n = 0;
    // Fails unless exactly 16 digest bytes come out.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &n, EVP_md5(), nullptr) != 1 || n != 16)
        throw std::runtime_error("EVP_Digest failed");
    return digest;
}

Bytes Inflate(const std::uint8_t* data, std::size_t size)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    Bytes out;
    // Each round takes up to 64 KiB of output before inflate is called again.
    std::uint8_t buffer[65536];
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    int rc = Z_OK;
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // Input that ends before the stream's end marker leaves inflate unable to progress, and
        // its error lands here, so truncated data throws; bytes after the end marker are ignored.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("damaged zlib stream");
        }
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

std::int64_t Int64At(const Bytes& b, std::size_t at)
{
    if (at + 8 > b.size())
        throw std::runtime_error("short container");
    std::uint64_t v = 0;
    // Little-endian: the byte at at+7 is shifted in first, so bytes 01 00 00 00 00 00 00 00 give
    // 1.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(v);
}

std::string NameAt(const Bytes& b, std::size_t& at)
{
    std::size_t end = at;
    // An empty name is allowed: a zero at `at` gives "" and moves past it.
    while (end < b.size() && b[end] != 0)
        ++end;
    if (end == b.size())
        throw std::runtime_error("unterminated name");
    std::string name(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(end));
    // Steps past the terminating zero so the next field starts right after it.
    at = end + 1;
    return name;
}

}  // namespace

std::vector<ContainerEntry> ParseContainer(const Bytes& c)
{
    // 40 bytes: "ZAR\0", three 32-bit version numbers, the 64-bit table length, the table's MD5.
    if (c.size() < 40 || std::memcmp(c.data(), "ZAR\0", 4) != 0)
        throw std::runtime_error("not a container");
    // Header offsets: the table length at 16, its MD5 from 24 to 40, the compressed table right
    // after the header.
    const std::int64_t tocLength = Int64At(c, 16);
    if (tocLength < 0 || static_cast<std::uint64_t>(tocLength) > c.size() - 40)
        throw std::runtime_error("bad table length");
    // An empty table is not inflated, and its digest must then equal the MD5 of no bytes.
    const Bytes toc = tocLength == 0 ? Bytes {} : Inflate(c.data() + 40, static_cast<std::size_t>(tocLength));
    if (Md5(toc) != Bytes(c.begin() + 24, c.begin() + 40))
        throw std::runtime_error("table digest mismatch");
    const std::size_t dataStart = 40 + static_cast<std::size_t>(tocLength);
    std::vector<ContainerEntry> entries;
    for (std::size_t at = 0; at < toc.size();) {
        ContainerEntry entry;
        entry.Name = NameAt(toc, at);
        entry.Folder = NameAt(toc, at);
        // Each table entry holds two zero-terminated names, then position and compressed size as
        // 64-bit values, then a 16-byte MD5 of the inflated content: 32 bytes after the names.
        const std::int64_t position = Int64At(toc, at);
        const std::int64_t size = Int64At(toc, at + 8);
        if (at + 32 > toc.size())
            throw std::runtime_error("short table");
        const Bytes digest(toc.begin() + static_cast<long>(at + 16), toc.begin() + static_cast<long>(at + 32));
        at += 32;
        // Positions count from the end of the table, not from the start of the container.
        const std::size_t start = dataStart + static_cast<std::size_t>(position);
        // start is checked against the size before size is compared with the room left, so the
        // subtraction cannot wrap.
        if (position < 0 || size < 0 || start > c.size() || static_cast<std::size_t>(size) > c.size() - start)
            throw std::runtime_error("entry outside the container");
        // Each entry is inflated and checked against its own digest; entries come back in table
        // order.
        entry.Content = size == 0 ? Bytes {} : Inflate(c.data() + start, static_cast<std::size_t>(size));
        if (Md5(entry.Content) != digest)
            throw std::runtime_error("entry digest mismatch");
        entries.push_back(std::move(entry));
    }
    return entries;
}

Bytes TextLikeBytes(std::mt19937& rng, std::size_t n)
{
    static const char* const words[] = {"cabinet ", "document ", "folder ", "the ", "of ", "and ", "tax ",
                                        "2024 ", "invoice ", "Borvik ", "\n", "report ", "a ", "version "};
    Bytes out;
    out.reserve(n);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    // Words are appended until n bytes are reached; the last may be cut short, so the length is
    // exactly n, and n of 0 gives no bytes.
    while (out.size() < n) {
        const char* w = words[pick(rng)];
        for (; *w && out.size() < n; ++w)
            out.push_back(static_cast<std::uint8_t>(*w));
    }
    return out;
}

std::string Describe(const Flags& f)
{
    // For example {true, false} gives "encrypted" and {false, true} gives "plain+compressed".
    return std::string(f.encrypt ? "encrypted" : "plain") + (f.compress ? "+compressed" : "");
}

}  // namespace borvik::test
