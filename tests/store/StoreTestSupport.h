#pragma once

// What the document tests share: a cabinet with a private temporary directory,
// file helpers, and independent readers of the stored forms (OpenSSL for the
// encrypted form, zlib and a parser of our own for the container).

#include "tests/cipher/OpenSslReference.h"
#include "tests/support/TestCabinet.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace borvik::test {

// A test cabinet whose system temporary directory is a fresh directory of its
// own (TEMP and TMP unset, TMPDIR set), with a fixed document pass phrase and
// a clock standing at 2024-03-05 14:30:00 local time.
class DocumentCabinet {
public:
    DocumentCabinet();
    ~DocumentCabinet();

    TestCabinet& Cabinet() { return cabinet_; }
    ScriptedUserInterface& Ui() { return cabinet_.Ui(); }
    void Exec(const std::string& sql) { cabinet_.Exec(sql); }

    // The system temporary directory of the test, with a trailing "/".
    const std::string& TempDir() const { return tempDir_; }
    // A path for a source file outside the cabinet.
    std::string Outside(const std::string& name) const { return cabinet_.Dir() / ("outside/" + name); }
    // FilesDir + folder + "/" + name.
    std::string InFolder(std::int32_t folder, const std::string& name) const;
    // The files of the temporary directory, sorted.
    std::vector<std::string> TempFiles() const;

    static const char* const kPassPhrase;
    static constexpr std::int64_t kClock = 1709649000;  // set so that tests can say which time came out

private:
    TestCabinet cabinet_;
    ScopedEnv temp_;
    ScopedEnv tmp_;
    std::string tempDir_;
    ScopedEnv tmpdir_;
    std::string oldKey_;
};

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// The first column of the statement's first row in the cabinet's database.
std::int32_t Number(DocumentCabinet& cab, const std::string& sql);
std::string Text(DocumentCabinet& cab, const std::string& sql);

// The encrypted document form from OpenSSL's pieces alone.
Bytes ReferenceEncrypt(const std::string& pass, const Bytes& plain);

// One entry of a container as read by the parser of the tests.
struct ContainerEntry {
    std::string Name;
    std::string Folder;
    Bytes Content;
};
// Parses a container independently of the archive reader; raises std::runtime_error
// when the header, the table or any digest is wrong.
std::vector<ContainerEntry> ParseContainer(const Bytes& container);

// The two storing flags, and every combination of them.
struct Flags {
    bool encrypt;
    bool compress;
};
inline constexpr Flags kAllFlags[] = {{false, false}, {true, false}, {false, true}, {true, true}};
// "plain", "encrypted", "plain+compressed" or "encrypted+compressed", for failure messages.
std::string Describe(const Flags& f);

// Text-like bytes that compress well, and bytes that do not.
Bytes TextLikeBytes(std::mt19937& rng, std::size_t n);

}  // namespace borvik::test
