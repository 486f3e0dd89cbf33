/*
 * Tests the start-up password hashing: the "$scheme$count$salt$hash" text, agreement with the
 * openssl command and with fixed vectors, exact matching, fresh salts, plain values kept from
 * older settings, and the rejection of damaged values and bad parameters.
 */
#include "store/PasswordCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

using namespace borvik;

namespace {

// The stored text split at its "$" separators: "", scheme, count, salt, hash.
std::vector<std::string> Fields(const std::string& stored)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // A leading "$" yields an empty first field, and text without "$" yields one field: "$a$b"
    // gives "", "a", "b".
    for (;;) {
        auto next = stored.find('$', start);
        fields.push_back(stored.substr(start, next - start));
        if (next == std::string::npos)
            return fields;
        start = next + 1;
    }
}

std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Two lower-case digits per byte, high nibble first: byte 0x5A gives "5a".
    for (unsigned char b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

// The openssl command's own PBKDF2, as an independent reference; lower-case hex.
std::string OpensslPbkdf2(const std::string& password, const std::string& saltHex, int iterations)
{
    // The password sits inside single quotes in a shell command, so only passwords without quotes
    // can go through here; error output is thrown away.
    std::string command = "openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt 'pass:" + password +
                          "' -kdfopt hexsalt:" + saltHex + " -kdfopt iter:" + std::to_string(iterations) +
                          " PBKDF2 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // A failed popen answers the empty string, which then fails the comparison instead of
    // crashing.
    if (!pipe)
        return "";
    std::string output;
    std::array<char, 256> buffer {};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()))
        output += buffer.data();
    std::string hex;
    // Keeps only the hex digits, lower-cased, so separators and line ends in the command's output
    // drop out.
    for (char c : output)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return hex;
}

}  // namespace

TEST(PasswordCheck, NewHashNamesSchemeCountSaltAndHash)
{
    std::string stored = HashStartupPassword("Geheim 42");
    std::vector<std::string> fields = Fields(stored);
    ASSERT_EQ(fields.size(), 5u) << stored;
    EXPECT_EQ(fields[0], "");
    EXPECT_EQ(fields[1], "pbkdf2-sha256");
    EXPECT_EQ(fields[2], "200000");
    EXPECT_EQ(fields[3].size(), 32u);  // 16 bytes of salt
    EXPECT_EQ(fields[4].size(), 64u);  // 32 bytes of hash
    EXPECT_TRUE(IsHashedStartupPassword(stored));
    // The password itself never appears in the stored text.
    EXPECT_EQ(stored.find("Geheim"), std::string::npos);

    // Cross-check with the openssl command over the stored salt and count.
    EXPECT_EQ(OpensslPbkdf2("Geheim 42", fields[3], 200000), fields[4]);
}

TEST(PasswordCheck, PublishedVectorsOfPbkdf2HmacSha256)
{
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        const char* hash;
    } cases[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const Case& c : cases) {
        // Builds the expected text by hand from the case's salt and count, so hashing with a given
        // salt and count must always give the same text.
        std::string stored = std::string("$pbkdf2-sha256$") + std::to_string(c.iterations) + "$" + HexOf(c.salt) +
                             "$" + c.hash;
        EXPECT_EQ(HashStartupPassword(c.password, c.salt, c.iterations), stored);
        EXPECT_TRUE(StartupPasswordMatches(c.password, stored));
        // A change of one letter's case must not match.
        EXPECT_FALSE(StartupPasswordMatches("Password", stored));
    }
}

TEST(PasswordCheck, VerifiesTheHashedFormExactly)
{
    std::string stored = HashStartupPassword("secret");
    struct Case {
        const char* answer;
        bool matches;
    } cases[] = {
        {"secret", true}, {"Secret", false}, {"SECRET", false}, {"secret ", false}, {"secre", false}, {"", false},
    };
    // Trailing blanks, a missing letter and letter case all count: the answer is neither trimmed
    // nor case-folded here.
    for (const Case& c : cases)
        EXPECT_EQ(StartupPasswordMatches(c.answer, stored), c.matches) << c.answer;

    // An empty password is stored hashed too and matched by an empty answer.
    std::string empty = HashStartupPassword("");
    // An empty password still gets a real hash, so a blank answer does not match it.
    EXPECT_TRUE(StartupPasswordMatches("", empty));
    EXPECT_FALSE(StartupPasswordMatches(" ", empty));
}

TEST(PasswordCheck, EverySaltIsFresh)
{
    std::set<std::string> salts;
    // Three hashes of the same password must carry three different salts; a repeated salt would
    // shrink the set.
    for (int i = 0; i < 3; ++i)
        salts.insert(Fields(HashStartupPassword("same"))[3]);
    EXPECT_EQ(salts.size(), 3u);
}

TEST(PasswordCheck, OlderPlainValuesAreComparedAsTheyStand)
{
    struct Case {
        const char* answer;
        const char* stored;
        bool matches;
    } cases[] = {
        {"secret", "secret", true},   {"Secret", "secret", false}, {"secret", "secret2", false},
        {"", "", true},               {"x", "", false},            {"pbkdf2-sha256", "pbkdf2-sha256", true},
    };
    for (const Case& c : cases) {
        // Values not in the hashed form, even one equal to the scheme name, are compared as plain
        // text, letter case included.
        EXPECT_FALSE(IsHashedStartupPassword(c.stored));
        EXPECT_EQ(StartupPasswordMatches(c.answer, c.stored), c.matches) << c.answer << " / " << c.stored;
    }
}

TEST(PasswordCheck, DamagedHashedValuesMatchNothing)
{
    const std::string hash = "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af";
    const std::string salt = HexOf("salt");
    const std::string damaged[] = {
        "$pbkdf2-sha256$",
        "$pbkdf2-sha256$1",
        "$pbkdf2-sha256$1$" + salt,
        "$pbkdf2-sha256$0$" + salt + "$" + hash,            // no rounds
        "$pbkdf2-sha256$-1$" + salt + "$" + hash,
        "$pbkdf2-sha256$99999999999$" + salt + "$" + hash,  // would stall the start
        "$pbkdf2-sha256$x$" + salt + "$" + hash,
        "$pbkdf2-sha256$1$$" + hash,                        // no salt
        "$pbkdf2-sha256$1$73616c7$" + hash,                 // odd hex
        "$pbkdf2-sha256$1$zz$" + hash,
        "$pbkdf2-sha256$1$" + salt + "$" + hash.substr(2),  // short hash
        "$pbkdf2-sha256$1$" + salt + "$" + hash + "00",
        "$pbkdf2-sha256$1$" + salt + "$" + hash + "$",
    };
    // Each damaged value must match neither the real password nor its own text, so a malformed
    // hash never falls back to plain comparison, and it must not count as a usable password.
    for (const std::string& stored : damaged) {
        EXPECT_FALSE(StartupPasswordMatches("password", stored)) << stored;
        EXPECT_FALSE(StartupPasswordMatches(stored, stored)) << stored;
        EXPECT_FALSE(HasUsableStartupPassword(stored)) << stored;
    }
    // The undamaged value for contrast.
    EXPECT_TRUE(StartupPasswordMatches("password", "$pbkdf2-sha256$1$" + salt + "$" + hash));
    EXPECT_TRUE(HasUsableStartupPassword("$pbkdf2-sha256$1$" + salt + "$" + hash));
    // Older plain values: any but the empty one.
    EXPECT_TRUE(HasUsableStartupPassword("secret"));
    EXPECT_TRUE(HasUsableStartupPassword(" "));
    EXPECT_FALSE(HasUsableStartupPassword(""));
}

TEST(PasswordCheck, RefusesUnusableParameters)
{
    // An empty salt or zero rounds is refused with invalid_argument instead of producing a hash.
    EXPECT_THROW((void)HashStartupPassword("p", "", 1000), std::invalid_argument);
    EXPECT_THROW((void)HashStartupPassword("p", "salt", 0), std::invalid_argument);
}
