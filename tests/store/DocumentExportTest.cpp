#include "store/DocumentExport.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/DocumentFiles.h"
#include "store/SharedState.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ScopedUmask.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

struct Flags {
    bool encrypt;
    bool compress;
};
const Flags kAllFlags[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// Stores `plain` as the body of document `id` in folder 1 with the flags, and answers the body's path.
std::string StoreBody(DocumentCabinet& cab, int id, const Bytes& plain, const Flags& f)
{
    const std::string source = cab.Outside("source-" + std::to_string(id));
    WriteBytes(source, plain);
    const std::string error = CopyDocumentToFolder(1, id, source, f.encrypt, f.compress, false);
    if (!error.empty())
        throw std::runtime_error(error);
    return cab.InFolder(1, std::to_string(id));
}

std::vector<std::string> WatchDirectoryEntries()
{
    return ListFilesByMask(GetBorvikTempDir(), "*");
}

// The error text of the call, or "" when it did not raise.
template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(DocumentExport, EveryStoredFormIsWrittenOutAsThePlainContentAndNoCopyStaysBehind)
{
    DocumentCabinet cab;
    std::mt19937 rng(7);
    int id = 1;
    for (const Flags& f : kAllFlags) {
        const Bytes plain = TextLikeBytes(rng, 70000 + static_cast<std::size_t>(id));
        const std::string body = StoreBody(cab, id, plain, f);
        const Bytes stored = ReadBytes(body);
        const std::string target = cab.Outside("restored-" + std::to_string(id));
        WriteBytes(target, ToBytes("what the user had there before"));

        WriteStoredFileOut(body, target, f.compress, f.encrypt, "doc");

        EXPECT_EQ(ReadBytes(target), plain) << "flags " << f.encrypt << f.compress;
        EXPECT_EQ(ReadBytes(body), stored) << "the cabinet keeps its copy unchanged";
        EXPECT_TRUE(WatchDirectoryEntries().empty());
        ++id;
    }
}

TEST(DocumentExport, ABodyThatIsNoContainerIsWrittenOutAsItIs)
{
    DocumentCabinet cab;
    const std::string body = StoreBody(cab, 1, ToBytes("never compressed"), {false, false});
    const std::string target = cab.Outside("out.txt");
    WriteStoredFileOut(body, target, true, false, "doc");
    EXPECT_EQ(ReadBytes(target), ToBytes("never compressed"));
}

TEST(DocumentExport, AFailureAtAnyStepLeavesTheTargetAsItWas)
{
    DocumentCabinet cab;
    const std::string target = cab.Outside("keep.txt");
    const Bytes before = ToBytes("the only copy of last year's letter");

    // The stored file is missing: the copy's own error names it.
    WriteBytes(target, before);
    const std::string missing = cab.InFolder(1, "99");
    EXPECT_EQ(ErrorOf([&] { WriteStoredFileOut(missing, target, false, false, "doc"); }),
              "Unable to open file \"" + missing + "\"");
    EXPECT_EQ(ReadBytes(target), before);

    // The decryption refuses (no document pass phrase): the target never sees
    // the stored bytes.
    const std::string body = StoreBody(cab, 2, ToBytes("secret"), {true, true});
    const std::string key = ENCRYPTION_KEY;
    ENCRYPTION_KEY.clear();
    EXPECT_NE(ErrorOf([&] { WriteStoredFileOut(body, target, true, true, "doc"); }), "");
    ENCRYPTION_KEY = key;
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_TRUE(WatchDirectoryEntries().empty());

    // The target's directory does not exist.
    const std::string nowhere = cab.Outside("no/such/dir/file.txt");
    EXPECT_EQ(ErrorOf([&] { WriteStoredFileOut(body, nowhere, true, true, "doc"); }),
              "Unable to create file \"" + nowhere + "\"");
    EXPECT_FALSE(PathExists(nowhere));
    EXPECT_TRUE(WatchDirectoryEntries().empty());
}

TEST(DocumentExport, ALinkAtTheTargetIsWrittenThroughAndANewFileGetsTheUsersMode)
{
    DocumentCabinet cab;
    const std::string body = StoreBody(cab, 1, ToBytes("content"), {true, false});

    const std::string real = cab.Outside("real.txt");
    const std::string link = cab.Outside("link.txt");
    WriteBytes(real, ToBytes("old"));
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    WriteStoredFileOut(body, link, false, true, "doc");
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(real), ToBytes("content"));

    ScopedUmask mask(022);
    const std::string fresh = cab.Outside("fresh.txt");
    WriteStoredFileOut(body, fresh, false, true, "doc");
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadBytes(fresh), ToBytes("content"));
}

// A link to a file that does not exist yet: the compressed, encrypted body
// comes out plain in the file the link names, made with the user's usual mode.
TEST(DocumentExport, ALinkToNoFileYetMakesThatFileWithTheUsersMode)
{
    DocumentCabinet cab;
    const std::string body = StoreBody(cab, 6, ToBytes("restored content"), {true, true});
    ScopedUmask mask(022);
    ASSERT_TRUE(ForceDirectories(cab.Outside("real")));
    ASSERT_EQ(::symlink("real/restored.txt", cab.Outside("link.txt").c_str()), 0);
    WriteStoredFileOut(body, cab.Outside("link.txt"), true, true, "doc");
    struct stat info {};
    ASSERT_EQ(::lstat(cab.Outside("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(cab.Outside("real/restored.txt")), ToBytes("restored content"));
    ASSERT_EQ(::stat(cab.Outside("real/restored.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0644u);
}
