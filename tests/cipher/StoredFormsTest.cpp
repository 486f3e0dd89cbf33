/*
 * Tests the encrypted document form and the encrypted configuration value against versions
 * assembled from OpenSSL pieces. In the reference, the key is SHA-256 of the pass phrase and the
 * IV is AES-256 of a zero block under that key. Whole 16-byte blocks go through CBC, and any tail
 * is XORed with one more encrypted block. Configuration values use CFB8 with that key and IV, then
 * Base64. The byte and stream functions, DocumentCipherWriter and DocumentCipherReader, and the
 * Rijndael cipher's InitStr with its stream methods are each checked against these references and
 * against one another.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cipher/Ciphers/rijndael.h"
#include "cipher/Hashes/sha256.h"
#include "cipher/base64.h"
#include "cipher/storedforms.h"
#include "platform/Stream.h"
#include "tests/cipher/CipherTestSupport.h"
#include "tests/cipher/OpenSslReference.h"
#include "tests/support/TempDir.h"

namespace borvik {
namespace {

using test::Bytes;
using test::RefAesBlock;
using test::RefCipher;
using test::RefSha256;

// Lengths 0 to 40 give every tail length from 0 to 15 after zero, one and two whole blocks; 8191
// to 8193 sit either side of 8192, and 16400 spans more than two of them.
const std::size_t kFileLengths[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
                                    34, 35, 36, 37, 38, 39, 40, 8191, 8192, 8193, 16400};

// The encrypted document form built from OpenSSL's pieces alone.
Bytes ReferenceDocument(const std::string& pass, const Bytes& plain) {
    // Document key: the SHA-256 digest of the phrase, 32 bytes, so AES-256.
    const Bytes key = RefSha256(test::ToBytes(pass));
    const Bytes iv = RefAesBlock(key, Bytes(16, 0));
    // Rounds down to whole blocks: 20 bytes give 16 for CBC and a 4-byte tail.
    const std::size_t whole = plain.size() / 16 * 16;
    Bytes out = RefCipher("AES-256-CBC", key, iv, Bytes(plain.begin(), plain.begin() + static_cast<long>(whole)), true);
    // The tail's keystream encrypts the last ciphertext block, or the IV when there is none: 20
    // bytes XOR their tail with E(K, C1), while 5 bytes use E(K, IV).
    const Bytes last = whole == 0 ? iv : Bytes(out.end() - 16, out.end());
    const Bytes stream = RefAesBlock(key, last);
    // Only as many keystream bytes as the tail has are used, so the output is exactly as long as
    // the input and never padded.
    for (std::size_t i = whole; i < plain.size(); ++i) out.push_back(plain[i] ^ stream[i - whole]);
    return out;
}

std::string ReferenceConfigValue(const std::string& pass, const std::string& value) {
    const Bytes key = RefSha256(test::ToBytes(pass));
    const Bytes iv = RefAesBlock(key, Bytes(16, 0));
    // CFB8 yields one ciphertext byte per value byte before Base64.
    return test::RefBase64(RefCipher("AES-256-CFB8", key, iv, test::ToBytes(value), true));
}

TEST(DocumentForm, MatchesTheReferenceAtEveryLength) {
    std::mt19937 rng(100);
    const std::string pass = "document pass phrase";
    for (std::size_t n : kFileLengths) {
        const Bytes plain = test::RandomBytes(rng, n);
        const Bytes expected = ReferenceDocument(pass, plain);
        // The form adds no bytes, and this check guards the reference itself.
        ASSERT_EQ(expected.size(), n);

        MemoryStream in(plain);
        MemoryStream out;
        EXPECT_EQ(EncryptDocumentStream(pass, in, out, n), n);
        EXPECT_EQ(out.Bytes(), expected) << n;
        EXPECT_EQ(EncryptDocumentBytes(pass, plain), expected) << n;

        MemoryStream back;
        // Rewinds so decryption reads the ciphertext just written.
        out.Seek(0);
        EXPECT_EQ(DecryptDocumentStream(pass, out, back, n), n);
        EXPECT_EQ(back.Bytes(), plain) << n;
        EXPECT_EQ(DecryptDocumentBytes(pass, expected), plain) << n;

        // The whole blocks are plain AES-256-CBC with K and E(0).
        const std::size_t whole = n / 16 * 16;
        const Bytes key = RefSha256(test::ToBytes(pass));
        // OpenSSL's own CBC decryption confirms the whole blocks without relying on
        // ReferenceDocument's encryption.
        const Bytes opened = RefCipher("AES-256-CBC", key, RefAesBlock(key, Bytes(16, 0)),
                                       Bytes(expected.begin(), expected.begin() + static_cast<long>(whole)), false);
        EXPECT_EQ(opened, Bytes(plain.begin(), plain.begin() + static_cast<long>(whole))) << n;
    }
}

// A stream that only answers Read and Write: no memory of its own to offer.
class PlainStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    // Delegates unchanged, so the bytes match MemoryStream's and only the stream's type differs.
    std::size_t Read(void* buffer, std::size_t count) override { return MemoryStream::Read(buffer, count); }
    std::size_t Write(const void* buffer, std::size_t count) override { return MemoryStream::Write(buffer, count); }
};

// Streams in memory are transformed where they lie, files in large pieces,
// other streams in 8192-byte chunks: every pairing gives the same bytes,
// also across the pieces' boundaries.
TEST(DocumentForm, EveryPairingOfStreamKindsGivesTheSameBytes) {
    test::TempDir dir;
    std::mt19937 rng(150);
    const std::string pass = "pairing phrase";
    enum Kind { Memory, File, Plain };
    // The sizes fall just short of one piece, just past it, and past two pieces plus one 8192-byte
    // chunk, along with 5 and 8193.
    const std::size_t piece = kFilePiece;
    for (std::size_t n : {std::size_t{5}, std::size_t{8193}, piece - 3, piece + 17, 2 * piece + 8192 + 9}) {
        const Bytes plain = test::RandomBytes(rng, n);
        const Bytes expected = EncryptDocumentBytes(pass, plain);
        for (Kind from : {Memory, File, Plain}) {
            for (Kind to : {Memory, File, Plain}) {
                for (bool encrypt : {true, false}) {
                    const Bytes& input = encrypt ? plain : expected;
                    auto make = [&](Kind kind, const std::string& name, const Bytes* bytes) -> std::unique_ptr<Stream> {
                        if (kind == File) {
                            // An input file is written and rewound so the transform reads it from
                            // the start; output streams begin empty.
                            auto file = std::make_unique<FileStream>(dir / name, FileStream::Mode::Create);
                            if (bytes) {
                                file->WriteBuffer(bytes->data(), bytes->size());
                                file->Seek(0);
                            }
                            return file;
                        }
                        if (kind == Plain) return std::make_unique<PlainStream>(bytes ? *bytes : Bytes{});
                        return std::make_unique<MemoryStream>(bytes ? *bytes : Bytes{});
                    };
                    auto in = make(from, "in", &input);
                    auto out = make(to, "out", nullptr);
                    const std::uint64_t done =
                        encrypt ? EncryptDocumentStream(pass, *in, *out, n) : DecryptDocumentStream(pass, *in, *out, n);
                    EXPECT_EQ(done, n);
                    // Rewinds the output to read back everything written.
                    out->Seek(0);
                    EXPECT_EQ(out->ReadRest(), encrypt ? expected : plain)
                        << n << " from " << from << " to " << to << (encrypt ? " encrypting" : " decrypting");
                }
            }
        }
    }
}

// What is written in pieces of any size comes out as one transform of the whole.
TEST(DocumentForm, TheWriterGivesTheSameBytesHoweverTheWritesAreCut) {
    std::mt19937 rng(160);
    const std::string pass = "writer phrase";
    const Bytes plain = test::RandomBytes(rng, 3 * 65536 + 1000);
    const Bytes expected = EncryptDocumentBytes(pass, plain);
    // Cuts below, at and not dividing the block size, one of 8192, one spanning 65536, and a
    // single write of everything.
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{33}, std::size_t{8192},
                            std::size_t{70001}, plain.size()}) {
        for (bool encrypt : {true, false}) {
            const Bytes& input = encrypt ? plain : expected;
            MemoryStream out;
            DocumentCipherWriter writer(pass,
                                        encrypt ? DocumentCipherWriter::Direction::Encrypt
                                                : DocumentCipherWriter::Direction::Decrypt,
                                        out);
            // Seek and SetSize to zero on the fresh writer are accepted.
            writer.Seek(0);
            writer.SetSize(0);
            for (std::size_t at = 0; at < input.size(); at += cut)
                writer.WriteBuffer(input.data() + at, std::min(cut, input.size() - at));
            // Size counts the bytes written so far, before Finish.
            EXPECT_EQ(writer.Size(), input.size());
            // After Finish, out holds the whole transform, and further writes or seeks throw
            // StreamError.
            writer.Finish();
            EXPECT_EQ(out.Bytes(), encrypt ? expected : plain) << cut << (encrypt ? " encrypting" : " decrypting");
            EXPECT_THROW(writer.WriteBuffer("x", 1), StreamError);
            EXPECT_THROW(writer.Seek(1), StreamError);
        }
    }
}

// What is read in pieces of any size is one transform of the rest of the stream.
TEST(DocumentForm, TheReaderGivesTheSameBytesHoweverTheReadsAreCut) {
    std::mt19937 rng(170);
    const std::string pass = "reader phrase";
    const Bytes head = test::RandomBytes(rng, 100);
    const Bytes plain = test::RandomBytes(rng, 3 * 65536 + 1000);
    const Bytes expected = EncryptDocumentBytes(pass, plain);
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{33}, std::size_t{8192},
                            std::size_t{70001}, plain.size() + 5}) {
        for (bool encrypt : {true, false}) {
            Bytes input = head;
            const Bytes& body = encrypt ? plain : expected;
            input.insert(input.end(), body.begin(), body.end());
            MemoryStream in(input);
            // 100 unrelated bytes come first; the reader takes the stream from its current
            // position, so they are skipped.
            in.Seek(head.size());  // the rest of the stream, from its position
            DocumentCipherReader reader(
                pass, encrypt ? DocumentCipherWriter::Direction::Encrypt : DocumentCipherWriter::Direction::Decrypt,
                in);
            // Size is known before any read: the body's length, which equals plain's in both
            // directions.
            EXPECT_EQ(reader.Size(), plain.size());
            // Seeking to the start before reading is accepted; after reading, Seek(0) throws, as
            // checked below.
            reader.Seek(0);
            Bytes got;
            Bytes piece(cut);
            // Reads until 0 comes back; the last cut, larger than the body, takes everything in
            // one read.
            for (std::size_t n; (n = reader.Read(piece.data(), cut)) > 0;)
                got.insert(got.end(), piece.begin(), piece.begin() + static_cast<long>(n));
            EXPECT_EQ(got, encrypt ? expected : plain) << cut << (encrypt ? " encrypting" : " decrypting");
            EXPECT_EQ(reader.Position(), plain.size());
            EXPECT_THROW(reader.Seek(0), StreamError);
        }
    }
}

// The store's own sequence: fresh cipher, InitStr, EncryptStream from the file
// into memory, written back; run on each block path.
class DocumentFile : public test::PerPath {};

TEST_P(DocumentFile, ThroughAFileOnDisk) {
    test::TempDir dir;
    std::mt19937 rng(200);
    const std::string pass = "another phrase";
    for (std::size_t n : {std::size_t{0}, std::size_t{7}, std::size_t{8191}, std::size_t{8193}, std::size_t{16400}}) {
        const Bytes plain = test::RandomBytes(rng, n);
        const std::string path = dir / ("body" + std::to_string(n));
        MemoryStream(plain).SaveToFile(path);

        auto transform = [&](bool encrypt) {
            TCrypt_rijndael cipher;
            Use(cipher);
            // Since the output is compared with ReferenceDocument, InitStr with the SHA-256 class
            // must produce the reference's key and IV.
            cipher.InitStr(pass, TCrypt_sha256::Class());
            MemoryStream result;
            {
                // The file closes at the end of this block, before SaveToFile writes over the same
                // path.
                FileStream file(path, FileStream::Mode::OpenRead);
                const auto size = static_cast<std::uint32_t>(file.Size());
                const std::uint32_t done =
                    encrypt ? cipher.EncryptStream(file, result, size) : cipher.DecryptStream(file, result, size);
                ASSERT_EQ(done, size);
            }
            result.SaveToFile(path);
        };
        transform(true);
        MemoryStream stored;
        stored.LoadFromFile(path);
        EXPECT_EQ(stored.Bytes(), ReferenceDocument(pass, plain)) << n;
        transform(false);
        stored.LoadFromFile(path);
        EXPECT_EQ(stored.Bytes(), plain) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DocumentFile, ::testing::ValuesIn(test::AvailablePaths()), test::PathName);

TEST(DocumentForm, DeterministicAndPrefixPreserving) {
    std::mt19937 rng(300);
    Bytes a = test::RandomBytes(rng, 100);
    Bytes b = a;
    // Bytes from 64 on differ, yet the first 64 (four blocks) still encrypt alike, because each
    // CBC block depends only on the blocks before it.
    for (std::size_t i = 64; i < b.size(); ++i) b[i] ^= 0x5A;
    const Bytes ea = EncryptDocumentBytes("k", a);
    // No random IV: the same phrase and bytes always give the same output.
    EXPECT_EQ(EncryptDocumentBytes("k", a), ea);
    const Bytes eb = EncryptDocumentBytes("k", b);
    EXPECT_TRUE(std::equal(ea.begin(), ea.begin() + 64, eb.begin()));
    EXPECT_NE(ea, eb);
}

TEST(DocumentForm, WrongPassPhraseGivesOtherBytesOfTheSameLength) {
    std::mt19937 rng(400);
    for (std::size_t n : {std::size_t{5}, std::size_t{16}, std::size_t{1000}}) {
        const Bytes plain = test::RandomBytes(rng, n);
        const Bytes stored = EncryptDocumentBytes("right", plain);
        Bytes wrong;
        // Decryption makes no check of the phrase: it raises nothing and keeps the length.
        EXPECT_NO_THROW(wrong = DecryptDocumentBytes("wrong", stored));
        EXPECT_EQ(wrong.size(), n);
        EXPECT_NE(wrong, plain);
    }
}

TEST(ConfigValue, MatchesTheReference) {
    // Pins the key constant, so a change to it fails here before the comparisons below.
    EXPECT_EQ(std::string(STRING_ENCRYPTION_KEY), "borvik5826403195728");
    std::mt19937 rng(500);
    for (std::size_t m = 0; m <= 40; ++m) {
        const std::string value = test::ToString(test::RandomBytes(rng, m));
        const std::string text = EncipherConfigValue(STRING_ENCRYPTION_KEY, value);
        EXPECT_EQ(text, ReferenceConfigValue(STRING_ENCRYPTION_KEY, value)) << m;
        // Base64 length for m bytes: m = 4 gives 4 * 2 = 8 characters.
        EXPECT_EQ(text.size(), 4 * ((m + 2) / 3));
        EXPECT_EQ(DecipherConfigValue(STRING_ENCRYPTION_KEY, text), value) << m;
        EXPECT_EQ(EncipherConfigValue(STRING_ENCRYPTION_KEY, value), text);
    }
    // Empty text maps to empty text in both directions.
    EXPECT_EQ(EncipherConfigValue(STRING_ENCRYPTION_KEY, ""), "");
    EXPECT_EQ(DecipherConfigValue(STRING_ENCRYPTION_KEY, ""), "");
}

TEST(ConfigValue, ALongerValueStartsWithTheShorterOnesCiphertext) {
    const std::string shortText = EncipherConfigValue(STRING_ENCRYPTION_KEY, "abc");
    const std::string longText = EncipherConfigValue(STRING_ENCRYPTION_KEY, "abcdef");
    // Under the same key and IV, the first three CFB8 bytes depend only on the first three value
    // bytes.
    EXPECT_EQ(Base64DecodeStr(longText).substr(0, 3), Base64DecodeStr(shortText));
}

TEST(ConfigValue, TextThatIsNotBase64DecipheresWithoutError) {
    for (const std::string text : {"not base64 at all!", "%%%%", "Zm9v\r\nYmFy", "=", "QUJD===="}) {
        std::string value;
        EXPECT_NO_THROW(value = DecipherConfigValue(STRING_ENCRYPTION_KEY, text));
        // Whatever the text, the result has as many bytes as Base64DecodeStr yields for it, so
        // malformed text simply deciphers to some bytes.
        EXPECT_EQ(value.size(), Base64DecodeStr(text).size()) << text;
    }
    // A wrong key yields other text, also without error.
    EXPECT_NE(DecipherConfigValue("wrong", EncipherConfigValue(STRING_ENCRYPTION_KEY, "True")), "True");
}

}  // namespace
}  // namespace borvik
