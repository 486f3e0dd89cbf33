/*
 * Checks Md5 against known digests for short inputs. Each input is hashed twice, in one call to
 * Md5::Of and one byte at a time through Update and Final, and both results must give the same
 * digest.
 */
#include "platform/Md5.h"

#include <gtest/gtest.h>
#include <string>

using namespace borvik;

namespace {

std::string Hex(const Md5Digest& digest)
{
    // Each byte becomes two lowercase hex digits, high nibble first, so 0x0c gives "0c".
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

TEST(Md5, Rfc1321TestSuite)
{
    struct {
        const char* input;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto& v : vectors) {
        std::string in = v.input;
        EXPECT_EQ(Hex(Md5::Of(in.data(), in.size())), v.digest) << in;
        // Feeding single bytes makes the 80-character input cross the 64-byte block boundary in
        // the middle of Update calls.
        Md5 pieces;
        for (char c : in)
            pieces.Update(&c, 1);
        EXPECT_EQ(Hex(pieces.Final()), v.digest) << in;
    }
}
