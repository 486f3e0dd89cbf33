/*
 * Checks the Rijndael block cipher against fixed examples and OpenSSL's AES, once for each block
 * path in AvailablePaths, and also its class constants, odd key sizes and refusal to work unkeyed.
 * Each parameterized test builds a fresh cipher and passes it to the fixture's Use before keying
 * it. Blocks are then pushed one 16 bytes at a time through EncryptECB and DecryptECB.
 */
#include <gtest/gtest.h>

#include "cipher/Ciphers/rijndael.h"
#include "tests/cipher/CipherTestSupport.h"
#include "tests/cipher/OpenSslReference.h"

namespace borvik {
namespace {

using test::Bytes;
using test::FromHex;
using BlockPath = TCrypt_rijndael::BlockPath;

// Parameterized by block path, so every TEST_P below runs once per path.
class Rijndael : public test::PerPath {};

TEST_P(Rijndael, StandardExamples) {
    struct Case {
        std::uint32_t bits;
        std::uint32_t rounds;
        std::string cipher;
    };
    // One 32-byte key is cut to 16, 24 or 32 bytes by the bit count, and the round count follows:
    // 10, 12, 14.
    const Case cases[] = {
        {128, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, 14, "8ea2b7ca516745bfeafc49904b496089"},
    };
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        TCrypt_rijndael cipher;
        Use(cipher);
        cipher.Init(key.data(), c.bits, nullptr);
        EXPECT_EQ(cipher.NumRounds(), c.rounds);
        Bytes out(16);
        cipher.EncryptECB(plain.data(), out.data());
        EXPECT_EQ(test::ToHex(out), c.cipher) << c.bits;
        // Decrypting into the buffer it reads also covers in-place use.
        cipher.DecryptECB(out.data(), out.data());
        EXPECT_EQ(out, plain) << c.bits;
    }
}

TEST_P(Rijndael, Aes256BlocksMatchOpenSsl) {
    std::mt19937 rng(99);
    for (int k = 0; k < 20; ++k) {
        const Bytes key = test::RandomBytes(rng, 32);
        // Seventeen blocks per key, fed one at a time, must equal a single OpenSSL ECB pass over
        // all 272 bytes.
        const Bytes data = test::RandomBytes(rng, 16 * 17);
        TCrypt_rijndael cipher;
        Use(cipher);
        cipher.Init(key.data(), 256, nullptr);
        Bytes out(data.size());
        for (std::size_t i = 0; i < data.size(); i += 16) cipher.EncryptECB(data.data() + i, out.data() + i);
        EXPECT_EQ(out, test::RefCipher("AES-256-ECB", key, {}, data, true));
        for (std::size_t i = 0; i < data.size(); i += 16) cipher.DecryptECB(out.data() + i, out.data() + i);
        EXPECT_EQ(out, data);
    }
}

// Keys between the standard sizes are padded with zeros to the next one.
TEST_P(Rijndael, OddKeySizesArePaddedWithZeros) {
    struct Case {
        std::uint32_t bits;
        std::size_t usedBytes;
        std::size_t paddedBytes;
        std::uint32_t rounds;
    };
    // usedBytes is bits / 8 rounded down and paddedBytes the next standard size: 12 bits use one
    // key byte followed by 15 zeros, while 136 bits use 17 bytes padded to 24, which also raises
    // the rounds to 12.
    const Case cases[] = {
        {4, 0, 16, 10}, {8, 1, 16, 10}, {12, 1, 16, 10}, {120, 15, 16, 10}, {132, 16, 16, 10},
        {136, 17, 24, 12}, {188, 23, 24, 12}, {200, 25, 32, 14}, {252, 31, 32, 14},
    };
    std::mt19937 rng(5);
    const Bytes key = test::RandomBytes(rng, 32);
    const Bytes block = test::RandomBytes(rng, 16);
    for (const auto& c : cases) {
        TCrypt_rijndael cipher;
        Use(cipher);
        cipher.Init(key.data(), c.bits, nullptr);
        EXPECT_EQ(cipher.NumRounds(), c.rounds) << c.bits;
        // The reference key is cut from the same random key, so any mismatch lies in the engine's
        // padding.
        Bytes padded(key.begin(), key.begin() + static_cast<long>(c.usedBytes));
        padded.resize(c.paddedBytes, 0);
        Bytes out(16);
        cipher.EncryptECB(block.data(), out.data());
        EXPECT_EQ(out, test::RefAesBlock(padded, block)) << c.bits;
    }
}

TEST_P(Rijndael, InPlaceEqualsSeparateBuffers) {
    std::mt19937 rng(17);
    const Bytes key = test::RandomBytes(rng, 32);
    Bytes block = test::RandomBytes(rng, 16);
    TCrypt_rijndael cipher;
    Use(cipher);
    cipher.Init(key.data(), 256, nullptr);
    Bytes separate(16);
    cipher.EncryptECB(block.data(), separate.data());
    Bytes inPlace = block;
    cipher.EncryptECB(inPlace.data(), inPlace.data());
    // Passing one buffer as both input and output must give what separate buffers give.
    EXPECT_EQ(inPlace, separate);
    cipher.DecryptECB(separate.data(), separate.data());
    EXPECT_EQ(separate, block);
}

TEST_P(Rijndael, BlocksNeedAKey) {
    test::PeekRijndael cipher;
    Use(cipher);
    EXPECT_TRUE(cipher.ScheduleZero());
    EXPECT_TRUE(cipher.ChainingWiped());
    Bytes in(16, 0x11);
    Bytes out(16, 0x22);
    // An unkeyed cipher throws in both directions and leaves the output untouched, as the check
    // after them shows.
    EXPECT_THROW(cipher.EncryptECB(in.data(), out.data()), ECrypt_blockcipher);
    EXPECT_THROW(cipher.DecryptECB(in.data(), out.data()), ECrypt_blockcipher);
    EXPECT_EQ(out, Bytes(16, 0x22));

    const Bytes key(32, 7);
    cipher.Init(key.data(), 256, nullptr);
    EXPECT_FALSE(cipher.ScheduleZero());
    // Burn puts the object back in the unkeyed state: rounds zero, schedule and chaining wiped,
    // and blocks refused with the message checked below.
    cipher.Burn();
    EXPECT_EQ(cipher.NumRounds(), 0u);
    EXPECT_TRUE(cipher.ScheduleZero());
    EXPECT_TRUE(cipher.ChainingWiped());
    EXPECT_FALSE(cipher.Initialized());
    try {
        cipher.EncryptECB(in.data(), out.data());
        FAIL() << "no error";
    } catch (const ECrypt_blockcipher& e) {
        EXPECT_STREQ(e.what(), "Cipher not initialized");
    }
    EXPECT_EQ(out, Bytes(16, 0x22));
}

// Runs the Rijndael suite once per path AvailablePaths lists, naming each run with PathName.
INSTANTIATE_TEST_SUITE_P(Paths, Rijndael, ::testing::ValuesIn(test::AvailablePaths()), test::PathName);

TEST(RijndaelClass, IdentityAndSelfTest) {
    test::NoteMissingHardware();
    EXPECT_EQ(TCrypt_rijndael::GetId(), 9);
    EXPECT_EQ(TCrypt_rijndael::GetAlgorithm(), "Rijndael");
    EXPECT_EQ(TCrypt_rijndael::GetMaxKeySize(), 256);
    EXPECT_EQ(TCrypt_rijndael::GetBlockSize(), 128);
    TCrypt_rijndael cipher;
    const TCrypt_cipherinfo info = cipher.ClassType();
    EXPECT_EQ(info.Id, 9);
    EXPECT_EQ(info.Algorithm, "Rijndael");
    EXPECT_EQ(info.MaxKeySize, 256);
    EXPECT_EQ(info.BlockSize, 128);
    EXPECT_TRUE(TCrypt_rijndael::SelfTest());
    // A new object starts in CBC mode.
    EXPECT_EQ(cipher.CipherMode(), TCrypt_ciphermode::cmCBC);
}

TEST(RijndaelClass, NewObjectsUseTheHardwareWhenPresent) {
    TCrypt_rijndael cipher;
    // The default is AesNi exactly when hardware is present; the table path can be chosen in
    // either case.
    EXPECT_EQ(cipher.Path() == BlockPath::AesNi, TCrypt_rijndael::HardwareAvailable());
    EXPECT_TRUE(cipher.SetPath(BlockPath::Table));
    EXPECT_EQ(cipher.Path(), BlockPath::Table);
}

}  // namespace
}  // namespace borvik
