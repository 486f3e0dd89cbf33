/*
 * Tests the file transforms, which rewrite a file in place while the cabinet's UI log records
 * progress-window, event and cursor calls, and the string cipher. Encrypted output is compared
 * with ReferenceEncrypt, and compressed output is read both by ParseContainer and by the program's
 * TZarReadArchive. The failure tests use missing files, a FileSizeLimit that makes writing fail,
 * sparse 4 GiB files and an address-space limit. Each must keep the original bytes, leave no extra
 * file in the folder, and end the UI log with the arrow cursor. DecompressFile answers false
 * instead of throwing for anything that is not a good container.
 */
#include "archive/zarchive.h"
#include "platform/FileUtils.h"
#include "store/FileTransforms.h"
#include "store/StringCipher.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

// The exact UI calls a transform makes; compression is the only one with a second ProcessEvents
// before the window is hidden.
const std::vector<std::string> kEncryptSequence = {
    "ShowProgress(Please wait, encrypting file...)", "ProcessEvents()", "SetBusyCursor(busy)", "HideProgress()",
    "SetBusyCursor(arrow)"};
const std::vector<std::string> kDecryptSequence = {
    "ShowProgress(Please wait, decrypting file...)", "ProcessEvents()", "SetBusyCursor(busy)", "HideProgress()",
    "SetBusyCursor(arrow)"};
const std::vector<std::string> kCompressSequence = {
    "ShowProgress(Please wait, compressing file...)", "ProcessEvents()", "SetBusyCursor(busy)", "ProcessEvents()",
    "HideProgress()", "SetBusyCursor(arrow)"};
const std::vector<std::string> kDecompressSequence = {
    "ShowProgress(Please wait, decompressing file...)", "ProcessEvents()", "SetBusyCursor(busy)", "HideProgress()",
    "SetBusyCursor(arrow)"};

// ftruncate sets the length without writing data, so a 4 GiB file can be made quickly; the ASSERTs
// return from this helper on failure.
void MakeSparseFile(const std::string& path, std::uint64_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

}  // namespace

TEST(FileTransforms, EncryptAndDecryptInPlaceMatchOpenSsl)
{
    DocumentCabinet cab;
    std::mt19937 rng(1);
    // Sizes cover empty input and values on either side of 16 and 8192.
    for (std::size_t n : {std::size_t {0}, std::size_t {1}, std::size_t {15}, std::size_t {16}, std::size_t {8191},
                          std::size_t {8192}, std::size_t {20005}}) {
        const Bytes plain = RandomBytes(rng, n);
        const std::string path = cab.Outside("doc.bin");
        WriteBytes(path, plain);
        cab.Ui().ClearLog();
        EXPECT_TRUE(EncryptFile("key one", path));
        // The in-place result must equal, byte for byte, what the reference cipher gives for the
        // same pass phrase.
        EXPECT_EQ(ReadBytes(path), ReferenceEncrypt("key one", plain)) << n;
        EXPECT_EQ(cab.Ui().Log(), kEncryptSequence);
        cab.Ui().ClearLog();
        EXPECT_TRUE(DecryptFile("key one", path));
        EXPECT_EQ(ReadBytes(path), plain) << n;
        EXPECT_EQ(cab.Ui().Log(), kDecryptSequence);
    }
}

// Decryption has no integrity check; a wrong pass phrase still succeeds and yields different bytes
// of the same length.
TEST(FileTransforms, AWrongPassPhraseGivesOtherBytesOfTheSameLength)
{
    DocumentCabinet cab;
    std::mt19937 rng(2);
    const Bytes plain = RandomBytes(rng, 1000);
    const std::string path = cab.Outside("doc.bin");
    WriteBytes(path, plain);
    EncryptFile("right", path);
    DecryptFile("wrong", path);
    const Bytes got = ReadBytes(path);
    EXPECT_EQ(got.size(), plain.size());
    EXPECT_NE(got, plain);
}

// The failures that throw still run the whole encrypt UI sequence and must not create the missing
// file.
TEST(FileTransforms, FailuresHideTheWindowSetTheArrowAndKeepTheFile)
{
    DocumentCabinet cab;
    const std::string missing = cab.Outside("missing.txt");
    try {
        EncryptFile("k", missing);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + missing + "\"");
    }
    EXPECT_EQ(cab.Ui().Log(), kEncryptSequence);
    EXPECT_FALSE(PathExists(missing));

    cab.Ui().ClearLog();
    EXPECT_THROW(CompressFile(missing), StreamError);
    // Only the last two calls are pinned; what precedes them is not checked for compression.
    ASSERT_GE(cab.Ui().Log().size(), 2u);
    EXPECT_EQ(cab.Ui().Log().back(), "SetBusyCursor(arrow)");
    EXPECT_EQ(cab.Ui().Log()[cab.Ui().Log().size() - 2], "HideProgress()");
    EXPECT_FALSE(PathExists(missing));  // no empty container made for a missing file

    // A full disk while the result is written: the original stays whole.
    const std::string path = cab.Outside("big.txt");
    std::mt19937 rng(3);
    const Bytes plain = RandomBytes(rng, 200000);
    WriteBytes(path, plain);
    // Each of the three transforms meets the same 100000-byte write limit on a 200000-byte file.
    for (int which = 0; which < 3; ++which) {
        cab.Ui().ClearLog();
        {
            // The limit lives in its own scope so it is lifted before the checks read and list
            // files.
            FileSizeLimit limit(100000);
            if (which == 0)
                EXPECT_THROW(EncryptFile("k", path), StreamError);
            else if (which == 1)
                EXPECT_THROW(DecryptFile("k", path), StreamError);
            else
                EXPECT_THROW(CompressFile(path), StreamError);
        }
        EXPECT_EQ(ReadBytes(path), plain) << which;
        EXPECT_EQ(cab.Ui().Log().back(), "SetBusyCursor(arrow)");
        // Only big.txt is listed, so no temporary or partial output is left behind.
        EXPECT_EQ(ListFilesByMask(cab.Outside(""), "*"), std::vector<std::string> {"big.txt"});
    }
}

TEST(FileTransforms, CompressMakesAOneEntryContainerAndDecompressRestoresIt)
{
    DocumentCabinet cab;
    std::mt19937 rng(4);
    // An empty file, compressible text and incompressible random bytes.
    for (const Bytes& plain : {Bytes {}, TextLikeBytes(rng, 100000), RandomBytes(rng, 70000)}) {
        const std::string path = cab.Outside("notes.txt");
        WriteBytes(path, plain);
        cab.Ui().ClearLog();
        EXPECT_TRUE(CompressFile(path));
        EXPECT_EQ(cab.Ui().Log(), kCompressSequence);

        const Bytes container = ReadBytes(path);
        const auto entries = ParseContainer(container);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Name, "notes.txt");
        EXPECT_EQ(entries[0].Folder, "/");
        EXPECT_EQ(entries[0].Content, plain);
        // The program's own reader agrees.
        MemoryStream stream(container);
        TZarReadArchive reader(stream);
        MemoryStream content;
        reader.ExtractFileToStream(0, content);
        EXPECT_EQ(content.Bytes(), plain);

        cab.Ui().ClearLog();
        EXPECT_TRUE(DecompressFile(path));
        EXPECT_EQ(ReadBytes(path), plain);
        EXPECT_EQ(cab.Ui().Log(), kDecompressSequence);
    }
}

TEST(FileTransforms, DecompressAnswersFalseAndLeavesTheFileForAnythingButAGoodContainer)
{
    DocumentCabinet cab;
    std::mt19937 rng(5);
    const std::string source = cab.Outside("good.txt");
    WriteBytes(source, TextLikeBytes(rng, 50000));
    ASSERT_TRUE(CompressFile(source));
    const Bytes good = ReadBytes(source);

    // XOR with 0x55 always changes the byte at `at`, so each damaged copy differs from the good
    // container by one byte.
    auto damaged = [&](std::size_t at) {
        Bytes b = good;
        b[at] ^= 0x55;
        return b;
    };
    struct Case {
        const char* what;
        Bytes content;
    } cases[] = {
        {"plain text", ToBytes("just some words, not a container")},
        {"empty file", {}},
        {"damaged header", damaged(1)},
        {"damaged table digest", damaged(30)},
        {"damaged entry data", damaged(good.size() - 10)},
        {"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
    };
    // Each bad input must give false, leave the file byte for byte as it was, and still run the
    // full decompress UI sequence.
    for (const Case& c : cases) {
        const std::string path = cab.Outside("case.bin");
        WriteBytes(path, c.content);
        cab.Ui().ClearLog();
        EXPECT_FALSE(DecompressFile(path)) << c.what;
        EXPECT_EQ(ReadBytes(path), c.content) << c.what;
        EXPECT_EQ(cab.Ui().Log(), kDecompressSequence) << c.what;
    }
    // A missing file also gives false rather than throwing, and nothing is created under that
    // name.
    EXPECT_FALSE(DecompressFile(cab.Outside("missing.bin")));
    EXPECT_FALSE(PathExists(cab.Outside("missing.bin")));
}

TEST(FileTransforms, FilesOfFourGibibytesAreRefusedBeforeAnythingIsRead)
{
    DocumentCabinet cab;
    const std::string path = cab.Outside("huge.bin");
    // 1<<32 is 4294967296 bytes, the smallest size the transforms must refuse.
    const std::uint64_t size = std::uint64_t {1} << 32;
    MakeSparseFile(path, size);
    for (int which = 0; which < 3; ++which) {
        try {
            if (which == 0)
                EncryptFile("k", path);
            else if (which == 1)
                DecryptFile("k", path);
            else
                CompressFile(path);
            ADD_FAILURE() << "no error for " << which;
        } catch (const StreamError& e) {
            EXPECT_NE(std::string(e.what()).find("4 GiB or more"), std::string::npos) << e.what();
        }
        // The refusal must happen before the file is touched, so its size stays 4 GiB.
        EXPECT_EQ(FileSize(path), size);
    }
    // For decompression the same file is just another bad container, so the answer is false.
    EXPECT_FALSE(DecompressFile(path));
    EXPECT_EQ(FileSize(path), size);
    EXPECT_EQ(ListFilesByMask(cab.Outside(""), "*"), std::vector<std::string> {"huge.bin"});
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__; Clang reports sanitizers through __has_feature.
#define BORVIK_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define BORVIK_UNDER_SANITIZER 1
#endif
#endif

namespace {

// /proc/self/status gives VmSize in kB; stoll skips the blanks and stops at " kB", and the value
// is scaled to bytes. The result is -1 when the line is absent.
long long VmSizeBytes()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoll(line.substr(7)) * 1024;
    return -1;
}

// Lets the process map only `extra` bytes more than it has now, for the life of the object.
class AddressSpaceLimit {
public:
    // Only the soft limit is lowered, to the current mapped size plus `extra`; the hard limit is
    // kept so the destructor can raise it again.
    explicit AddressSpaceLimit(long long extra)
    {
        ::getrlimit(RLIMIT_AS, &old_);
        rlimit tight = old_;
        tight.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + extra);
        set_ = ::setrlimit(RLIMIT_AS, &tight) == 0;
    }
    // Restores both limits as they were before construction.
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &old_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    // Tells whether setrlimit accepted the tighter limit.
    bool Set() const { return set_; }

private:
    rlimit old_ {};
    bool set_ = false;
};

}  // namespace

// Only the container steps hold a whole file in memory; the cipher streams.
// A decompression that runs out of memory is one more failure DecompressFile
// answers false for.
TEST(FileTransforms, AFileThatCannotBeHeldInMemoryIsRefusedClearly)
{
#ifdef BORVIK_UNDER_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be used under a sanitizer";
#else
    DocumentCabinet cab;
    const std::string path = cab.Outside("large.bin");
    {
        std::mt19937 rng(6);
        // 48u<<20 is 50331648 bytes, twice the 24 MiB of headroom allowed below, so the whole file
        // cannot be held in memory.
        WriteBytes(path, RandomBytes(rng, 48u << 20));
    }
    std::string error;
    {
        // Scoped so the limit is lifted before the expectations run and allocate.
        AddressSpaceLimit limit(24 << 20);
        if (!limit.Set())
            GTEST_SKIP() << "cannot set an address-space limit here";
        try {
            CompressFile(path);
        } catch (const StreamError& e) {
            error = e.what();
        }
    }
    EXPECT_EQ(error, "Not enough memory to process file \"" + path + "\"");
    // The original is left at its full size.
    EXPECT_EQ(FileSize(path), 48u << 20);
    EXPECT_EQ(cab.Ui().Log().back(), "SetBusyCursor(arrow)");
    EXPECT_EQ(ListFilesByMask(cab.Outside(""), "*"), std::vector<std::string> {"large.bin"});
#endif
}

// Covers the string cipher, which stores short values as text.
TEST(StringCipher, ValuesRoundTripAndTheEmptyTextStaysEmpty)
{
    DocumentCabinet cab;
    // With the variable unset, the key is taken from the literal phrase hashed below.
    ScopedEnv unset("BORVIK_STRING_PASSPHRASE", nullptr);
    EXPECT_EQ(EncryptString(""), "");
    // The stored form: Base64 of AES-256-CFB8 keyed by SHA-256 of the pass phrase, from E(0).
    const Bytes key = RefSha256(ToBytes("borvik5826403195728"));
    EXPECT_EQ(EncryptString("secret"),
              RefBase64(RefCipher("AES-256-CFB8", key, RefAesBlock(key, Bytes(16, 0)), ToBytes("secret"), true)));
    for (const std::string value : {"a", "secret password", "/home/anna/Borvik/Data/", "ünïcødé 'quoted'"}) {
        const std::string stored = EncryptString(value);
        EXPECT_NE(stored, value);
        EXPECT_EQ(DecryptString(stored), value);
        // Encryption is deterministic, so the same value always gives the same stored text.
        EXPECT_EQ(EncryptString(value), stored);  // every value starts from the same vector
    }
    // The string cipher makes no UI calls at all.
    EXPECT_TRUE(cab.Ui().Log().empty());  // no window, no cursor
}
