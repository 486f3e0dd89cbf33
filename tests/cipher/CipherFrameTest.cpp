/*
 * Tests the shared cipher frame through the Rijndael cipher: key-size checking in Init, keying
 * from a pass-phrase digest with InitStr, the single failure message with a nested cause, the
 * state of a fresh object, and stream encryption. Two test hashes force InitStr failures, and a
 * recording stream shows how EncryptStream and DecryptStream read and write. The stream tests
 * compare against one Encrypt or Decrypt call over the same bytes, so neither chunking nor short
 * reads may change the output.
 */
#include <gtest/gtest.h>

#include <exception>

#include "cipher/Ciphers/rijndael.h"
#include "cipher/Hashes/sha256.h"
#include "platform/Stream.h"
#include "tests/cipher/CipherTestSupport.h"
#include "tests/cipher/OpenSslReference.h"

namespace borvik {
namespace {

using test::Bytes;

// A hash whose digest is too short to be a key.
class SixBitHash : public TCrypt_hash {
public:
    static std::int32_t GetId() { return 1000; }
    static std::string GetAlgorithm() { return "six bits"; }
    // A digest of 6 bits is one of the sizes KeySizeCheck shows Init rejects, so InitStr with this
    // hash cannot key the cipher.
    static std::int32_t GetHashSize() { return 6; }
    static bool SelfTest() { return false; }
    TCrypt_hashclass ClassType() const override { return TCrypt_hashclass::Of<SixBitHash>(); }
};

// A hash that refuses its input.
class BrokenHash : public TCrypt_hash {
public:
    static std::int32_t GetId() { return 1001; }
    static std::string GetAlgorithm() { return "broken"; }
    static std::int32_t GetHashSize() { return 256; }
    static bool SelfTest() { return false; }
    TCrypt_hashclass ClassType() const override { return TCrypt_hashclass::Of<BrokenHash>(); }
    // Throwing from Update makes the hashing step itself fail inside InitStr, the second failure
    // path EveryInitStrFailureHasOneMessage checks.
    void Update(const void*, std::uint32_t) override { throw ECrypt_hash("Hash not initialized"); }
};

// Records the size of every read and can cut writes short.
class RecordingStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    // Holds the count asked for, before readLimit cuts it, so tests see the chunk size the cipher
    // requests.
    std::vector<std::size_t> reads;
    std::size_t writes = 0;
    // A budget over all writes, not per write: once 9000 bytes are taken, every later write
    // accepts 0.
    std::size_t writeLimit = SIZE_MAX;
    // Caps each single read, not the total, so a stream can answer short many times before its
    // end.
    std::size_t readLimit = SIZE_MAX;  // most bytes one read answers
    std::size_t Read(void* buffer, std::size_t count) override {
        reads.push_back(count);
        return MemoryStream::Read(buffer, std::min(count, readLimit));
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        ++writes;
        const std::size_t n = std::min(count, writeLimit);
        writeLimit -= n;
        return MemoryStream::Write(buffer, n);
    }
};

std::string MessageOf(const std::exception& e) { return e.what(); }

// Each bad size is tried on an already keyed cipher, so the test also shows a rejected Init leaves
// the object unkeyed rather than still holding the earlier key; the two lists bracket the range,
// with 0 and 257 upward failing and 4 through 256 passing.
TEST(CipherFrame, KeySizeCheck) {
    const Bytes key(64, 0x5A);
    for (std::uint32_t bad : {0u, 6u, 257u, 260u, 1024u, 0xFFFFFFFFu}) {
        TCrypt_rijndael cipher;
        cipher.Init(key.data(), 256, nullptr);
        try {
            cipher.Init(key.data(), bad, nullptr);
            FAIL() << bad;
        } catch (const ECrypt_cipher& e) {
            EXPECT_EQ(MessageOf(e), "Invalid key size");
        }
        EXPECT_FALSE(cipher.Initialized()) << bad;
    }
    for (std::uint32_t good : {4u, 8u, 12u, 128u, 192u, 256u}) {
        TCrypt_rijndael cipher;
        EXPECT_NO_THROW(cipher.Init(key.data(), good, nullptr)) << good;
        EXPECT_TRUE(cipher.Initialized());
    }
}

TEST(CipherFrame, InitStrKeysWithTheDigestOfThePassPhrase) {
    // The third phrase is built with an explicit length of 8 so the NUL and the bytes after it
    // reach the digest; a plain literal would stop at the NUL.
    for (const std::string& pass : {std::string(), std::string("secret"), std::string("with\0nul", 8)}) {
        TCrypt_rijndael cipher;
        cipher.InitStr(pass, TCrypt_sha256::Class());
        EXPECT_TRUE(cipher.Initialized());
        Bytes iv(16);
        cipher.GetIV(iv.data());
        // With a null IV the IV is the key's encryption of a zero block, so matching it against
        // AES under the reference SHA-256 of the phrase proves the key is the whole digest.
        const Bytes key = test::RefSha256(test::ToBytes(pass));
        EXPECT_EQ(iv, test::RefAesBlock(key, Bytes(16, 0))) << pass;
    }
}

// Keying "other" in between and then "first" again gives the same ciphertext, so InitStr resets
// the chaining state as well as the key.
TEST(CipherFrame, InitStrRekeys) {
    const Bytes plain(48, 0x33);
    TCrypt_rijndael cipher;
    cipher.InitStr("first", TCrypt_sha256::Class());
    Bytes a(plain.size());
    cipher.EncryptCBC(plain.data(), a.data(), 48);
    cipher.InitStr("other", TCrypt_sha256::Class());
    cipher.InitStr("first", TCrypt_sha256::Class());
    Bytes b(plain.size());
    cipher.EncryptCBC(plain.data(), b.data(), 48);
    EXPECT_EQ(a, b);
}

// Both failures, a digest size Init rejects and an Update that throws, must end in the same
// ECrypt_cipher message and leave a keyed cipher unkeyed.
TEST(CipherFrame, EveryInitStrFailureHasOneMessage) {
    for (const TCrypt_hashclass& cls : {TCrypt_hashclass::Of<SixBitHash>(), TCrypt_hashclass::Of<BrokenHash>()}) {
        TCrypt_rijndael cipher;
        cipher.InitStr("keyed", TCrypt_sha256::Class());
        try {
            cipher.InitStr("x", cls);
            FAIL() << cls.GetAlgorithm();
        } catch (const ECrypt_cipher& e) {
            EXPECT_EQ(MessageOf(e), "Unable to allocate sufficient memory for hash digest");
            // The cause is kept for whoever wants it.
            try {
                // rethrow_if_nested throws the cause only when e carries one; otherwise it returns
                // and FAIL reports the missing cause.
                std::rethrow_if_nested(e);
                FAIL() << "no cause";
            } catch (const std::exception& cause) {
                EXPECT_FALSE(MessageOf(cause).empty());
            }
        }
        EXPECT_FALSE(cipher.Initialized());
    }
}

TEST(CipherFrame, NewObjectsAreNotKeyed) {
    test::PeekRijndael cipher;
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_TRUE(cipher.ChainingWiped());
    EXPECT_TRUE(cipher.ScheduleZero());
}

TEST(CipherFrame, StreamsGoInChunksOf8192) {
    std::mt19937 rng(4);
    const Bytes data = test::RandomBytes(rng, 20000);
    struct Case {
        std::uint32_t size;
        std::vector<std::size_t> reads;
    };
    // 20000 splits as 8192 + 8192 + 3616; size 0 asks for no read at all.
    const Case cases[] = {
        {0, {}}, {8192, {8192}}, {8193, {8192, 1}}, {16384, {8192, 8192}}, {20000, {8192, 8192, 3616}},
    };
    for (const auto& c : cases) {
        TCrypt_rijndael cipher;
        cipher.InitStr("pass", TCrypt_sha256::Class());
        RecordingStream in(data);
        RecordingStream out;
        EXPECT_EQ(cipher.EncryptStream(in, out, c.size), c.size);
        EXPECT_EQ(in.reads, c.reads) << c.size;
        EXPECT_EQ(out.Size(), c.size);
        if (c.size == 0) {
            EXPECT_EQ(out.writes, 0u);
        }

        // One Encrypt over the same bytes gives the same result.
        TCrypt_rijndael whole;
        whole.InitStr("pass", TCrypt_sha256::Class());
        Bytes expected(data.begin(), data.begin() + c.size);
        whole.Encrypt(expected.data(), expected.data(), c.size);
        EXPECT_EQ(out.Bytes(), expected) << c.size;
    }
}

// Asking for 9000 bytes from a 1000-byte source is not an error: the result is the count actually
// read.
TEST(CipherFrame, StreamSizeBeyondTheDataAnswersWhatWasRead) {
    const Bytes data(1000, 0x44);
    TCrypt_rijndael cipher;
    cipher.InitStr("pass", TCrypt_sha256::Class());
    MemoryStream in(data);
    MemoryStream out;
    EXPECT_EQ(cipher.EncryptStream(in, out, 9000), 1000u);
    EXPECT_EQ(out.Size(), 1000u);
}

// A stream that answers less than asked before its end (a pipe, a network
// file system) must not move the cipher's block boundaries: the result is
// the same as from a stream that fills every chunk.
TEST(CipherFrame, ShortReadsBeforeTheEndLeaveTheResultAlone) {
    std::mt19937 rng(5);
    const Bytes data = test::RandomBytes(rng, 20000);
    for (bool encrypt : {true, false}) {
        TCrypt_rijndael whole;
        whole.InitStr("pass", TCrypt_sha256::Class());
        Bytes expected = data;
        if (encrypt)
            whole.Encrypt(expected.data(), expected.data(), 20000);
        else
            whole.Decrypt(expected.data(), expected.data(), 20000);

        TCrypt_rijndael cipher;
        cipher.InitStr("pass", TCrypt_sha256::Class());
        RecordingStream in(data);
        // Every read answers at most 1000 of the 8192 asked, so each chunk takes many short reads.
        in.readLimit = 1000;
        MemoryStream out;
        EXPECT_EQ(encrypt ? cipher.EncryptStream(in, out, 20000) : cipher.DecryptStream(in, out, 20000), 20000u);
        EXPECT_EQ(out.Bytes(), expected) << encrypt;
    }
}

TEST(CipherFrame, StreamRoundTripWithASecondObject) {
    std::mt19937 rng(6);
    for (std::uint32_t n : {0u, 1u, 15u, 16u, 17u, 4095u, 8191u, 8192u, 8193u, 16400u}) {
        const Bytes data = test::RandomBytes(rng, n);
        TCrypt_rijndael enc;
        enc.InitStr("phrase", TCrypt_sha256::Class());
        MemoryStream plain(data);
        MemoryStream encrypted;
        ASSERT_EQ(enc.EncryptStream(plain, encrypted, n), n);
        TCrypt_rijndael dec;
        dec.InitStr("phrase", TCrypt_sha256::Class());
        // Writing left the position at the end; rewinding makes the decrypt read from the first
        // byte.
        encrypted.Seek(0);
        MemoryStream back;
        ASSERT_EQ(dec.DecryptStream(encrypted, back, n), n);
        EXPECT_EQ(back.Bytes(), data) << n;
    }
}

TEST(CipherFrame, StreamErrorsReachTheCaller) {
    TCrypt_rijndael unkeyed;
    MemoryStream in(Bytes(100, 1));
    MemoryStream out;
    EXPECT_THROW(unkeyed.EncryptStream(in, out, 100), ECrypt_blockcipher);
    EXPECT_EQ(out.Size(), 0u);

    // A write that falls short is an error, not a shorter result.
    TCrypt_rijndael cipher;
    cipher.InitStr("pass", TCrypt_sha256::Class());
    MemoryStream source(Bytes(20000, 2));
    RecordingStream full;
    // The first 8192-byte write fits; the second gets only 808 of its 8192 (9000 - 8192), and that
    // short write must surface as StreamError.
    full.writeLimit = 9000;
    EXPECT_THROW(cipher.EncryptStream(source, full, 20000), StreamError);
}

TEST(CipherFrame, ByteRoutines) {
    Bytes a = {1, 2, 3, 4};
    const Bytes b = {0xFF, 0x0F, 0xF0, 0x00};
    // Only the first 3 bytes change: 1^FF=FE, 2^0F=0D, 3^F0=F3, and the fourth stays 4.
    XorBlock(a.data(), b.data(), 3);
    EXPECT_EQ(a, (Bytes{0xFE, 0x0D, 0xF3, 4}));
    cryptFillChar(a.data(), 2, 0xAA);
    EXPECT_EQ(a, (Bytes{0xAA, 0xAA, 0xF3, 4}));
    // A negative count writes nothing.
    cryptFillChar(a.data(), -5, 0);
    EXPECT_EQ(a, (Bytes{0xAA, 0xAA, 0xF3, 4}));
}

}  // namespace
}  // namespace borvik
