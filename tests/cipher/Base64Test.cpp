#include <gtest/gtest.h>

#include "cipher/base64.h"
#include "tests/cipher/OpenSslReference.h"

namespace borvik {
namespace {

using test::Bytes;

TEST(Base64, EncodingMatchesOpenSsl) {
    std::mt19937 rng(1);
    for (std::size_t n = 0; n <= 100; ++n) {
        const Bytes data = test::RandomBytes(rng, n);
        const std::string text = Base64EncodeStr(test::ToString(data));
        EXPECT_EQ(text, test::RefBase64(data)) << n;
        EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
        EXPECT_EQ(Base64DecodeStr(text), test::ToString(data)) << n;
    }
}

TEST(Base64, EncodingShortInputs) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {{"", ""}, {"A", "QQ=="}, {"AB", "QUI="}, {"ABC", "QUJD"}, {"ABCD", "QUJDRA=="}};
    for (const auto& c : cases) EXPECT_EQ(Base64EncodeStr(c.in), c.out) << c.in;
}

// The decoder's lenient rules, each on one line.
TEST(Base64, DecodingEdgeCases) {
    const struct {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"", {}},
        {"Q", {}},
        {"QU", {}},
        {"QUJ", {}},
        {"QUJD", {0x41, 0x42, 0x43}},
        {"QUJDRA==", {0x41, 0x42, 0x43, 0x44}},
        {"QUJDREU=", {0x41, 0x42, 0x43, 0x44, 0x45}},
        {"QUJDRA=", {0x41, 0x42, 0x43}},                             // incomplete last group dropped
        {"QQ==QQ==", {0x41, 0x41}},                                  // padding ends only its own group
        {"QUJD\nREVG", {0x41, 0x42, 0x43, 0x41, 0x11, 0x15}},        // a line break takes a position
        {"AB=Q", {0x00}},                                            // "=" in position 2: one byte
        {"ABC=", {0x00, 0x10}},                                      // "=" in position 3: two bytes
        {"====", {0xFF}},                                            // "=" as a value in positions 0 and 1
        {"A===", {0x0F}},
        {"QUJD*UJD", {0x41, 0x42, 0x43, 0x41, 0x42, 0x43}},          // "*" keeps the Q of the group before
        {"*QUJ", {0x01, 0x05, 0x09}},                                // first group: an unknown character is 0
        {"QR==", {0x41}},                                            // low bits past the last byte are not examined
        {"QUL=", {0x41, 0x42}},
        {"QUI/", {0x41, 0x42, 0x3F}},
        {"+/+/", {0xFB, 0xFF, 0xBF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64DecodeStr(c.text), test::ToString(c.bytes)) << c.text;
    }
}

TEST(Base64, BufferRoutinesAnswerTheirCounts) {
    const std::string in = "hello";
    char text[8] = {};
    EXPECT_EQ(Base64Encode(in.data(), text, 5), 8);
    EXPECT_EQ(std::string(text, 8), "aGVsbG8=");
    std::uint8_t out[6] = {};
    EXPECT_EQ(Base64Decode(text, out, 8), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "hello");
    EXPECT_EQ(Base64Encode(in.data(), text, 0), 0);
    EXPECT_EQ(Base64Decode(text, out, 3), 0);
    EXPECT_EQ(Base64Decode(text, out, -4), 0);
}

}  // namespace
}  // namespace borvik
