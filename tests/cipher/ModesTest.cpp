/*
 * Checks the five block-cipher modes of TCrypt_rijndael against OpenSSL references, once per block
 * path this CPU offers, through the PerPath fixture. kModes pairs each mode with its reference
 * cipher name, its TCrypt_ciphermode value and member pointers to its encrypt and decrypt
 * routines, so every test loops over the table and calls the routines through Apply. The cases
 * cover every length in kLengths, in-place buffers, state carried from call to call, the CBC tail
 * rule, counter carry, routing through Encrypt and Decrypt, the derived IV, string encryption and
 * the refusal of every operation after Burn. The ModesAcrossPaths tests compare the table path
 * with the hardware path and skip where the CPU has no AES instructions.
 */
#include <gtest/gtest.h>

#include "cipher/Ciphers/rijndael.h"
#include "tests/cipher/CipherTestSupport.h"
#include "tests/cipher/OpenSslReference.h"

namespace borvik {
namespace {

using test::Bytes;
using test::RefAesBlock;
using test::RefCipher;
using ModeFn = void (TCrypt_blockcipher::*)(const void*, void*, std::uint32_t);

struct Mode {
    const char* name;
    const char* reference;  // OpenSSL cipher covering every length; null for CBC
    TCrypt_ciphermode mode;
    // Pointers to members of TCrypt_blockcipher let one loop call any mode's routine on any cipher
    // object.
    ModeFn encrypt;
    ModeFn decrypt;
};

// CBC carries no reference name because its tail is handled differently from OpenSSL's;
// ReferenceCbc builds its expected bytes instead.
const Mode kModes[] = {
    {"CBC", nullptr, TCrypt_ciphermode::cmCBC, &TCrypt_blockcipher::EncryptCBC, &TCrypt_blockcipher::DecryptCBC},
    {"CFB8", "AES-256-CFB8", TCrypt_ciphermode::cmCFB8bit, &TCrypt_blockcipher::EncryptCFB8bit,
     &TCrypt_blockcipher::DecryptCFB8bit},
    {"CFB128", "AES-256-CFB", TCrypt_ciphermode::cmCFBblock, &TCrypt_blockcipher::EncryptCFBblock,
     &TCrypt_blockcipher::DecryptCFBblock},
    {"OFB", "AES-256-OFB", TCrypt_ciphermode::cmOFB, &TCrypt_blockcipher::EncryptOFB, &TCrypt_blockcipher::DecryptOFB},
    {"CTR", "AES-256-CTR", TCrypt_ciphermode::cmCTR, &TCrypt_blockcipher::EncryptCTR, &TCrypt_blockcipher::DecryptCTR},
};

// Lengths sit on and around each multiple of 16 up to 129, then 255, 1000 and 8193, so empty
// input, tails shorter than a block, exact blocks and long runs are all covered.
const std::size_t kLengths[] = {0, 1, 2, 5, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100, 127, 128, 129, 255, 1000, 8193};

// Our CBC: standard CBC over the whole blocks, then the tail xored with E(last chaining value).
Bytes ReferenceCbc(const Bytes& key, const Bytes& iv, const Bytes& plain) {
    // Rounds down to whole blocks: 37 bytes give 32, leaving a 5-byte tail.
    const std::size_t whole = plain.size() / 16 * 16;
    Bytes out = RefCipher("AES-256-CBC", key, iv, Bytes(plain.begin(), plain.begin() + static_cast<long>(whole)), true);
    if (whole < plain.size()) {
        // With no whole block, as for 5 bytes, the keystream is E(iv); otherwise it is E of the
        // last ciphertext block.
        const Bytes last = whole == 0 ? iv : Bytes(out.end() - 16, out.end());
        const Bytes stream = RefAesBlock(key, last);
        for (std::size_t i = whole; i < plain.size(); ++i) out.push_back(plain[i] ^ stream[i - whole]);
    }
    return out;
}

// The output buffer has the input's size; the cipher's chaining state runs on from earlier calls
// on the same object.
Bytes Apply(TCrypt_blockcipher& cipher, ModeFn fn, const Bytes& in) {
    Bytes out(in.size());
    (cipher.*fn)(in.data(), out.data(), static_cast<std::uint32_t>(in.size()));
    return out;
}

class Modes : public test::PerPath {
protected:
    // The path is chosen before Init, so the key schedule is built for the path that will use it.
    void Key(TCrypt_rijndael& cipher, const Bytes& key, const Bytes& iv) {
        Use(cipher);
        cipher.Init(key.data(), 256, iv.data());
    }
};

// Each mode and length draws a fresh key, IV and plaintext from one seeded generator, so runs
// repeat exactly; decryption uses a second object keyed alike so it starts from the same IV.
TEST_P(Modes, EveryModeMatchesOpenSslAtEveryLength) {
    std::mt19937 rng(1234);
    for (const Mode& m : kModes) {
        for (std::size_t n : kLengths) {
            const Bytes key = test::RandomBytes(rng, 32);
            const Bytes iv = test::RandomBytes(rng, 16);
            const Bytes plain = test::RandomBytes(rng, n);
            const Bytes expected = m.reference ? RefCipher(m.reference, key, iv, plain, true) : ReferenceCbc(key, iv, plain);

            TCrypt_rijndael enc;
            Key(enc, key, iv);
            const Bytes cipherText = Apply(enc, m.encrypt, plain);
            EXPECT_EQ(cipherText, expected) << m.name << " length " << n;

            TCrypt_rijndael dec;
            Key(dec, key, iv);
            EXPECT_EQ(Apply(dec, m.decrypt, cipherText), plain) << m.name << " length " << n;
        }
    }
}

// 203 bytes are 12 whole blocks and an 11-byte tail, so the tail handling also runs with input and
// output sharing one buffer.
TEST_P(Modes, InPlaceEqualsSeparateBuffers) {
    std::mt19937 rng(77);
    const Bytes key = test::RandomBytes(rng, 32);
    const Bytes iv = test::RandomBytes(rng, 16);
    const Bytes plain = test::RandomBytes(rng, 203);
    for (const Mode& m : kModes) {
        for (ModeFn fn : {m.encrypt, m.decrypt}) {
            TCrypt_rijndael a;
            Key(a, key, iv);
            const Bytes separate = Apply(a, fn, plain);
            TCrypt_rijndael b;
            Key(b, key, iv);
            Bytes inPlace = plain;
            (b.*fn)(inPlace.data(), inPlace.data(), static_cast<std::uint32_t>(inPlace.size()));
            EXPECT_EQ(inPlace, separate) << m.name;
        }
    }
}

// The state runs on: calls over consecutive whole blocks equal one call.
TEST_P(Modes, StateRunsOnFromCallToCall) {
    std::mt19937 rng(8);
    const Bytes key = test::RandomBytes(rng, 32);
    const Bytes iv = test::RandomBytes(rng, 16);
    const Bytes plain = test::RandomBytes(rng, 64);
    for (const Mode& m : kModes) {
        TCrypt_rijndael one;
        Key(one, key, iv);
        const Bytes whole = Apply(one, m.encrypt, plain);
        TCrypt_rijndael two;
        Key(two, key, iv);
        // CFB8 works byte by byte, so it may split anywhere, here at 23; the other modes split at
        // 32, a block boundary.
        const std::size_t split = m.mode == TCrypt_ciphermode::cmCFB8bit ? 23 : 32;
        Bytes parts = Apply(two, m.encrypt, Bytes(plain.begin(), plain.begin() + static_cast<long>(split)));
        const Bytes rest = Apply(two, m.encrypt, Bytes(plain.begin() + static_cast<long>(split), plain.end()));
        parts.insert(parts.end(), rest.begin(), rest.end());
        EXPECT_EQ(parts, whole) << m.name;
    }
    // A partial block in CBC breaks the chain: 17 + 15 is not 32.
    TCrypt_rijndael one;
    Key(one, key, iv);
    const Bytes whole = Apply(one, &TCrypt_blockcipher::EncryptCBC, Bytes(plain.begin(), plain.begin() + 32));
    TCrypt_rijndael two;
    Key(two, key, iv);
    Bytes parts = Apply(two, &TCrypt_blockcipher::EncryptCBC, Bytes(plain.begin(), plain.begin() + 17));
    const Bytes rest = Apply(two, &TCrypt_blockcipher::EncryptCBC, Bytes(plain.begin() + 17, plain.begin() + 32));
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_NE(parts, whole);
}

TEST_P(Modes, CbcChainingValueAfterPartialBlocks) {
    std::mt19937 rng(21);
    const Bytes key = test::RandomBytes(rng, 32);
    const Bytes iv = test::RandomBytes(rng, 16);
    const Bytes plain = test::RandomBytes(rng, 17);

    test::PeekRijndael cipher;
    Key(cipher, key, iv);
    // An empty call must leave the chaining value equal to the IV.
    Apply(cipher, &TCrypt_blockcipher::EncryptCBC, {});
    EXPECT_EQ(cipher.Chaining(), iv);  // nothing to do, nothing changed

    const Bytes out = Apply(cipher, &TCrypt_blockcipher::EncryptCBC, plain);
    const Bytes first = Bytes(out.begin(), out.begin() + 16);
    EXPECT_EQ(first, RefCipher("AES-256-CBC", key, iv, Bytes(plain.begin(), plain.begin() + 16), true));
    // Byte 16 is the tail: plain xored with the first byte of E(first ciphertext block).
    EXPECT_EQ(out[16], plain[16] ^ RefAesBlock(key, first)[0]);
    // The chaining value after the tail is that keystream block itself.
    EXPECT_EQ(cipher.Chaining(), RefAesBlock(key, first));

    test::PeekRijndael five;
    Key(five, key, iv);
    const Bytes short5 = Apply(five, &TCrypt_blockcipher::EncryptCBC, Bytes(plain.begin(), plain.begin() + 5));
    // With fewer than 16 bytes the keystream is E(iv), because no ciphertext block exists yet.
    const Bytes stream = RefAesBlock(key, iv);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(short5[i], plain[i] ^ stream[i]);
}

TEST_P(Modes, CounterCarriesAndWraps) {
    std::mt19937 rng(31);
    const Bytes key = test::RandomBytes(rng, 32);
    const Bytes plain = test::RandomBytes(rng, 80);
    Bytes iv = test::RandomBytes(rng, 16);
    // Setting the low four IV bytes to FF makes the counter carry within five blocks.
    for (int i = 12; i < 16; ++i) iv[i] = 0xFF;
    TCrypt_rijndael cipher;
    Key(cipher, key, iv);
    EXPECT_EQ(Apply(cipher, &TCrypt_blockcipher::EncryptCTR, plain), RefCipher("AES-256-CTR", key, iv, plain, true));
    Bytes counter(16);
    cipher.GetIV(counter.data());
    Bytes expected = iv;
    for (int i = 12; i < 16; ++i) expected[i] = 0;
    // 80 bytes are 5 blocks: the first increment turns FF FF FF FF into 00 00 00 00 and carries
    // into byte 11, and four more leave the low byte at 4.
    expected[11] = static_cast<std::uint8_t>(expected[11] + 1);
    expected[15] = 4;  // five blocks after ...FF FF FF FF
    EXPECT_EQ(counter, expected);

    TCrypt_rijndael wrap;
    const Bytes allOnes(16, 0xFF);
    Key(wrap, key, allOnes);
    Apply(wrap, &TCrypt_blockcipher::EncryptCTR, Bytes(16, 0));
    wrap.GetIV(counter.data());
    // An all-FF counter wraps to all zero after one block, with no error.
    EXPECT_EQ(counter, Bytes(16, 0));
}

// 45 bytes (2 blocks and 13) run through Encrypt after SetCipherMode must equal the mode's own
// routine; Reset returns the chaining state to the IV so Decrypt starts from the beginning.
TEST_P(Modes, EncryptFollowsTheCipherMode) {
    std::mt19937 rng(41);
    const Bytes key = test::RandomBytes(rng, 32);
    const Bytes iv = test::RandomBytes(rng, 16);
    const Bytes plain = test::RandomBytes(rng, 45);
    for (const Mode& m : kModes) {
        TCrypt_rijndael direct;
        Key(direct, key, iv);
        TCrypt_rijndael routed;
        Key(routed, key, iv);
        routed.SetCipherMode(m.mode);
        Bytes out(plain.size());
        routed.Encrypt(plain.data(), out.data(), static_cast<std::uint32_t>(plain.size()));
        EXPECT_EQ(out, Apply(direct, m.encrypt, plain)) << m.name;
        routed.Reset();
        routed.Decrypt(out.data(), out.data(), static_cast<std::uint32_t>(out.size()));
        EXPECT_EQ(out, plain) << m.name;
    }
}

// Init with a null IV derives the IV as E(zero block); GetIV then reports the chaining value,
// which differs after a CBC call, and Reset restores the IV that was set.
TEST_P(Modes, DerivedInitialisationVectorIsTheEncryptedZeroBlock) {
    std::mt19937 rng(51);
    const Bytes key = test::RandomBytes(rng, 32);
    TCrypt_rijndael cipher;
    Use(cipher);
    cipher.Init(key.data(), 256, nullptr);
    Bytes iv(16);
    cipher.GetIV(iv.data());
    EXPECT_EQ(iv, RefAesBlock(key, Bytes(16, 0)));

    const Bytes other = test::RandomBytes(rng, 16);
    cipher.SetIV(other.data());
    cipher.GetIV(iv.data());
    EXPECT_EQ(iv, other);
    Apply(cipher, &TCrypt_blockcipher::EncryptCBC, Bytes(16, 1));
    cipher.GetIV(iv.data());
    EXPECT_NE(iv, other);  // the chaining value, not the IV set
    cipher.Reset();
    cipher.GetIV(iv.data());
    EXPECT_EQ(iv, other);
}

// EncryptString always uses CFB8 and base64 output whatever the mode; a second call continues the
// stream, so only after Reset does the same text give the same result.
TEST_P(Modes, StringsUseEightBitFeedbackWhateverTheMode) {
    std::mt19937 rng(61);
    const Bytes key = test::RandomBytes(rng, 32);
    const Bytes iv = test::RandomBytes(rng, 16);
    const std::string text = "a configuration value";
    const std::string expected = test::RefBase64(RefCipher("AES-256-CFB8", key, iv, test::ToBytes(text), true));
    for (const Mode& m : kModes) {
        TCrypt_rijndael cipher;
        Key(cipher, key, iv);
        cipher.SetCipherMode(m.mode);
        const std::string first = cipher.EncryptString(text);
        EXPECT_EQ(first, expected) << m.name;
        EXPECT_NE(cipher.EncryptString(text), first);  // the stream runs on
        cipher.Reset();
        EXPECT_EQ(cipher.EncryptString(text), first);
        cipher.Reset();
        EXPECT_EQ(cipher.DecryptString(first), text);
        EXPECT_EQ(cipher.EncryptString(""), "");
        EXPECT_EQ(cipher.DecryptString(""), "");
    }
}

// After Burn every mode routine, Encrypt and Decrypt even with count 0, the IV calls, Reset and
// the string calls must throw, leave the output buffer untouched and keep the chaining bytes at
// the 0xFF a fresh object has.
TEST_P(Modes, EveryOperationNeedsAKey) {
    test::PeekRijndael cipher;
    Use(cipher);
    const Bytes key(32, 9);
    cipher.Init(key.data(), 256, nullptr);
    cipher.Burn();
    Bytes in(20, 1);
    Bytes out(20, 2);
    for (const Mode& m : kModes) {
        for (ModeFn fn : {m.encrypt, m.decrypt}) {
            for (std::uint32_t n : {0u, 20u}) {
                EXPECT_THROW((cipher.*fn)(in.data(), out.data(), n), ECrypt_blockcipher) << m.name;
            }
        }
        cipher.SetCipherMode(m.mode);
        EXPECT_THROW(cipher.Encrypt(in.data(), out.data(), 0), ECrypt_blockcipher);
        EXPECT_THROW(cipher.Decrypt(in.data(), out.data(), 20), ECrypt_blockcipher);
    }
    EXPECT_EQ(out, Bytes(20, 2));
    EXPECT_THROW(cipher.SetIV(in.data()), ECrypt_blockcipher);
    EXPECT_THROW(cipher.GetIV(out.data()), ECrypt_blockcipher);
    EXPECT_THROW(cipher.Reset(), ECrypt_blockcipher);
    EXPECT_THROW((void)cipher.EncryptString(""), ECrypt_blockcipher);
    EXPECT_THROW((void)cipher.DecryptString("QUJD"), ECrypt_blockcipher);
    EXPECT_EQ(out, Bytes(20, 2));
    EXPECT_TRUE(cipher.ChainingWiped());
}

// Runs the Modes suite once per path AvailablePaths returns, named by PathName.
INSTANTIATE_TEST_SUITE_P(Paths, Modes, ::testing::ValuesIn(test::AvailablePaths()), test::PathName);

// Both paths give the same bytes for the same work, block by block and in bulk.
TEST(ModesAcrossPaths, TableAndHardwareAgree) {
    if (!TCrypt_rijndael::HardwareAvailable()) GTEST_SKIP() << "no AES instructions on this CPU";
    std::mt19937 rng(71);
    // 136 adds an accepted size between the standard ones; the key is always 32 random bytes, of
    // which only the given bits are used.
    for (std::uint32_t bits : {128u, 192u, 256u, 136u}) {
        const Bytes key = test::RandomBytes(rng, 32);
        // 597 bytes: 37 whole blocks and a 5-byte tail.
        const Bytes plain = test::RandomBytes(rng, 16 * 37 + 5);
        for (const Mode& m : kModes) {
            TCrypt_rijndael table;
            ASSERT_TRUE(table.SetPath(TCrypt_rijndael::BlockPath::Table));
            table.Init(key.data(), bits, nullptr);
            TCrypt_rijndael hardware;
            ASSERT_TRUE(hardware.SetPath(TCrypt_rijndael::BlockPath::AesNi));
            hardware.Init(key.data(), bits, nullptr);
            const Bytes a = Apply(table, m.encrypt, plain);
            EXPECT_EQ(a, Apply(hardware, m.encrypt, plain)) << m.name << " " << bits;
            // Reset takes both objects back to their IV so decryption starts where encryption did.
            table.Reset();
            hardware.Reset();
            EXPECT_EQ(Apply(table, m.decrypt, a), Apply(hardware, m.decrypt, a)) << m.name << " " << bits;
        }
    }
}

// The same on buffers at odd addresses, in place and apart, with the
// chaining value compared after every call.
TEST(ModesAcrossPaths, OddAddressesAndInPlace) {
    if (!TCrypt_rijndael::HardwareAvailable()) GTEST_SKIP() << "no AES instructions on this CPU";
    std::mt19937 rng(72);
    const Bytes key = test::RandomBytes(rng, 32);
    for (const Mode& m : kModes) {
        for (ModeFn fn : {m.encrypt, m.decrypt}) {
            for (std::size_t n : {1, 15, 17, 127, 128, 129, 143, 257}) {
                for (bool inPlace : {false, true}) {
                    test::PeekRijndael table;
                    ASSERT_TRUE(table.SetPath(TCrypt_rijndael::BlockPath::Table));
                    table.Init(key.data(), 256, nullptr);
                    test::PeekRijndael hardware;
                    ASSERT_TRUE(hardware.SetPath(TCrypt_rijndael::BlockPath::AesNi));
                    hardware.Init(key.data(), 256, nullptr);
                    // Four spare bytes let input start at offset 1 and output at offset 3, so
                    // neither is block-aligned; two calls per case also compare the state carried
                    // into the second.
                    const Bytes data = test::RandomBytes(rng, n + 4);
                    Bytes a = data;
                    Bytes b = data;
                    Bytes outA(n + 4);
                    Bytes outB(n + 4);
                    for (int call = 0; call < 2; ++call) {
                        const auto size = static_cast<std::uint32_t>(n);
                        (table.*fn)(a.data() + 1, inPlace ? a.data() + 1 : outA.data() + 3, size);
                        (hardware.*fn)(b.data() + 1, inPlace ? b.data() + 1 : outB.data() + 3, size);
                        EXPECT_EQ(a, b) << m.name << " " << n;
                        EXPECT_EQ(outA, outB) << m.name << " " << n;
                        EXPECT_EQ(table.Chaining(), hardware.Chaining()) << m.name << " " << n;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace borvik
