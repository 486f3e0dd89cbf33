/*
 * Tests the SHA-256 engine against published digests and OpenSSL's, covering how input is split,
 * the not-initialized errors, wiping by Final and Burn, stream input and the carry of the bit
 * count into its high word. PeekSha256 exposes the engine's protected counters and buffers so
 * wiping can be checked. Digest and Sha wrap the Init, Update, Final order that each use of the
 * engine follows.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "cipher/Hashes/sha256.h"
#include "platform/Stream.h"
#include "tests/cipher/OpenSslReference.h"

namespace borvik {
namespace {

using test::Bytes;
using test::FromHex;
using test::RefSha256;

// Sees the digest state the engine keeps to itself.
class PeekSha256 : public TCrypt_sha256 {
public:
    // Joins the two 32-bit halves of the message length in bits.
    std::uint64_t BitCount() const { return (std::uint64_t{LenHi} << 32) | LenLo; }
    std::uint32_t High() const { return LenHi; }
    // True only when both length words, the buffer index, every chaining word and every buffer
    // byte are zero.
    bool Wiped() const {
        bool zero = LenHi == 0 && LenLo == 0 && Index == 0;
        for (auto w : CurrentHash) zero = zero && w == 0;
        for (auto b : HashBuffer) zero = zero && b == 0;
        return zero;
    }
};

Bytes Digest(TCrypt_hash& hash) {
    Bytes out(32);
    // Final writes 32 bytes and, as FinalWipesEveryField shows, leaves the object uninitialized.
    hash.Final(out.data());
    return out;
}

Bytes Sha(const Bytes& data) {
    TCrypt_sha256 hash;
    hash.Init();
    hash.Update(data.data(), static_cast<std::uint32_t>(data.size()));
    return Digest(hash);
}

TEST(Sha256, PublishedExamples) {
    struct Case {
        std::string message;
        std::string digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        TCrypt_sha256 hash;
        hash.Init();
        hash.UpdateStr(c.message);
        EXPECT_EQ(test::ToHex(Digest(hash)), c.digest) << c.message;
    }
    // A million "a" in uneven pieces.
    TCrypt_sha256 hash;
    hash.Init();
    // 997 shares no factor with 64, so the piece ends fall at shifting offsets within blocks: 1003
    // full pieces, then 9 bytes.
    const std::string piece(997, 'a');
    std::size_t left = 1000000;
    while (left > 0) {
        const std::size_t n = std::min(left, piece.size());
        hash.Update(piece.data(), static_cast<std::uint32_t>(n));
        left -= n;
    }
    EXPECT_EQ(test::ToHex(Digest(hash)), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, MatchesOpenSslForLengths0To200) {
    std::mt19937 rng(2024);
    // Covers 55 and 56 bytes (and 119 and 120), where the padding and 8-byte length stop fitting
    // in the last block and need another.
    for (std::size_t n = 0; n <= 200; ++n) {
        const Bytes data = test::RandomBytes(rng, n);
        EXPECT_EQ(Sha(data), RefSha256(data)) << "length " << n;
    }
}

TEST(Sha256, AnySplitGivesTheSameDigest) {
    std::mt19937 rng(7);
    const Bytes data = test::RandomBytes(rng, 300);
    const Bytes whole = RefSha256(data);
    // Steps below, at and above the 64-byte block size, and two that leave odd remainders.
    for (std::size_t step : {1u, 3u, 63u, 64u, 65u, 127u}) {
        TCrypt_sha256 hash;
        hash.Init();
        for (std::size_t i = 0; i < data.size(); i += step) {
            // A zero-length Update before each piece must leave the digest unchanged.
            hash.Update(data.data() + i, 0);
            hash.Update(data.data() + i, static_cast<std::uint32_t>(std::min(step, data.size() - i)));
        }
        EXPECT_EQ(Digest(hash), whole) << "step " << step;
    }
}

TEST(Sha256, ClassLevelValuesAndClassReference) {
    const TCrypt_hashclass cls = TCrypt_sha256::Class();
    EXPECT_EQ(cls.GetId(), 28);
    EXPECT_EQ(cls.GetAlgorithm(), "SHA256");
    EXPECT_EQ(cls.GetHashSize(), 256);
    EXPECT_TRUE(cls.SelfTest());
    std::unique_ptr<TCrypt_hash> made = cls.Create();
    // An object made from the class reference starts uninitialized and reports that same class.
    EXPECT_FALSE(made->Initialized());
    EXPECT_TRUE(made->ClassType() == cls);
    made->Init();
    made->UpdateStr("abc");
    EXPECT_EQ(Digest(*made), RefSha256(test::ToBytes("abc")));
}

TEST(Sha256, UseWithoutInitRaises) {
    auto expectNotInitialized = [](auto&& call) {
        try {
            call();
            FAIL() << "no error";
        } catch (const ECrypt_hash& e) {
            EXPECT_STREQ(e.what(), "Hash not initialized");
        }
    };
    PeekSha256 hash;
    std::uint8_t digest[32];
    expectNotInitialized([&] { hash.Update("x", 1); });
    // Even an empty string is refused before Init.
    expectNotInitialized([&] { hash.UpdateStr(""); });
    expectNotInitialized([&] { hash.Final(digest); });
    // The refused calls leave every field zero.
    EXPECT_TRUE(hash.Wiped());

    hash.Init();
    hash.UpdateStr("abc");
    hash.Final(digest);
    // Final ends the digest, so calling it again needs a new Init.
    expectNotInitialized([&] { hash.Final(digest); });

    hash.Init();
    hash.UpdateStr("abc");
    hash.Burn();
    expectNotInitialized([&] { hash.Update("x", 1); });

    MemoryStream stream(Bytes(10, 1));
    // UpdateStream reads before it refuses: the stream has moved 5 bytes although the call threw.
    expectNotInitialized([&] { hash.UpdateStream(stream, 5); });
    EXPECT_EQ(stream.Position(), 5u);  // the first read happened
    // A size of zero moves nothing and raises nothing, even though the object is uninitialized.
    hash.UpdateStream(stream, 0);      // reads nothing, raises nothing
}

TEST(Sha256, FinalWipesEveryField) {
    PeekSha256 hash;
    hash.Init();
    hash.UpdateStr(std::string(100, 'q'));
    std::uint8_t digest[32];
    hash.Final(digest);
    EXPECT_TRUE(hash.Wiped());
    EXPECT_FALSE(hash.Initialized());
}

TEST(Sha256, InitRestartsTheDigest) {
    TCrypt_sha256 hash;
    hash.Init();
    hash.UpdateStr("discarded");
    // A second Init discards what was hashed after the first.
    hash.Init();
    hash.UpdateStr("abc");
    EXPECT_EQ(Digest(hash), RefSha256(test::ToBytes("abc")));
}

TEST(Sha256, UpdateStreamHashesWhatTheStreamReturns) {
    std::mt19937 rng(3);
    const Bytes data = test::RandomBytes(rng, 20000);
    // Sizes of zero, one, either side of 8192, 16384 and the whole 20000 bytes.
    for (std::uint32_t size : {0u, 1u, 8192u, 8193u, 16384u, 20000u}) {
        MemoryStream stream(data);
        TCrypt_sha256 hash;
        hash.Init();
        hash.UpdateStream(stream, size);
        EXPECT_EQ(Digest(hash), RefSha256(Bytes(data.begin(), data.begin() + size))) << size;
    }
    // Asking for more than the stream holds hashes only what was there.
    MemoryStream stream(data);
    TCrypt_sha256 hash;
    hash.Init();
    // Asks for 30000 bytes from a stream of 20000.
    hash.UpdateStream(stream, 30000);
    EXPECT_EQ(Digest(hash), RefSha256(data));
}

// The bit count passes 2^32 after 512 MiB; one Update crosses that point.
TEST(Sha256, BitCountCarriesIntoTheHighWord) {
    std::mt19937 rng(11);
    constexpr std::size_t kMiB = 1 << 20;
    const Bytes block = test::RandomBytes(rng, kMiB + 1000);

    PeekSha256 hash;
    hash.Init();
    // OpenSSL's digest is fed the same pieces as they go, so the 512 MiB never has to be held at
    // once.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ref(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    ASSERT_EQ(EVP_DigestInit_ex(ref.get(), EVP_sha256(), nullptr), 1);
    auto feed = [&](const std::uint8_t* p, std::size_t n) {
        hash.Update(p, static_cast<std::uint32_t>(n));
        ASSERT_EQ(EVP_DigestUpdate(ref.get(), p, n), 1);
    };
    // 511 MiB read from shifting offsets so the blocks differ, then 1 MiB less 32: 2^29 - 32 bytes
    // are 2^32 - 256 bits, still below the high word.
    for (int i = 0; i < 511; ++i) feed(block.data() + (i % 997), kMiB);
    feed(block.data(), kMiB - 32);
    EXPECT_EQ(hash.High(), 0u);
    // 1000 more bytes make 2^29 + 968 bytes, or 2^32 + 7744 bits, so the high word turns to 1.
    feed(block.data() + 5, 1000);
    EXPECT_EQ(hash.High(), 1u);
    EXPECT_EQ(hash.BitCount(), 8 * ((std::uint64_t{1} << 29) + 968));

    Bytes expected(32);
    unsigned int n = 0;
    ASSERT_EQ(EVP_DigestFinal_ex(ref.get(), expected.data(), &n), 1);
    EXPECT_EQ(Digest(hash), expected);
}

}  // namespace
}  // namespace borvik
