/*
 * Tests ReplaceFileContent and SafeFileWriter, which write new content into a fresh file beside
 * the target and move it into the target's place only on commit. FileSizeLimit caps how large a
 * file may grow so that writes fail; the target must then keep its old content, and the directory
 * listing must show no fresh file. Other tests pin the fresh file's short marked name, the message
 * and system reason carried by StreamError, and the permissions of replaced and new files. They
 * also cover how Private and UserChosen targets treat symbolic links, dangling links and link
 * loops.
 */
#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "platform/Stream.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace borvik;
using borvik::test::ReadTextFile;
using borvik::test::ScopedUmask;
using borvik::test::WriteTextFile;

TEST(SafeFile, FailedWriteLeavesTheTargetIntactAndNoFreshFileBehind)
{
    test::TempDir dir;
    WriteTextFile(dir / "body", "the only copy");
    // At 64 KiB this is far past the 1024-byte limit below, so the write cannot complete.
    std::string big(1 << 16, 'x');
    {
        test::FileSizeLimit limit(1024);  // as if the disk were full
        EXPECT_THROW(ReplaceFileContent(dir / "body", big.data(), big.size()), StreamError);
    }
    EXPECT_EQ(ReadTextFile(dir / "body"), "the only copy");
    // Only the original file remains; the fresh file was removed after the failure.
    EXPECT_EQ(ListFilesByMask(dir.Path(), "*"), std::vector<std::string> {"body"});
}

// The text stays as every box shows it; the system's reason comes beside it.
TEST(SafeFile, AFailureKeepsTheSystemsReasonBesideItsText)
{
    test::TempDir dir;
    const std::string nowhere = dir / "missing/body";
    const std::string body = dir / "body";
    const std::string big(1 << 16, 'x');
    // The first case fails at creating the fresh file because its directory is missing; the second
    // fails while writing because the 64 KiB body exceeds the size limit.
    const struct {
        std::string target;
        std::string text;
        std::string reason;
    } cases[] = {
        {nowhere, "Unable to create file \"" + nowhere + "\"", "No such file or directory"},
        {body, "Unable to write to file \"" + body + "\"", "File too large"},
    };
    for (const auto& c : cases) {
        test::FileSizeLimit limit(1024);  // as if the disk were full
        try {
            ReplaceFileContent(c.target, big.data(), big.size());
            ADD_FAILURE() << "written: " << c.target;
        } catch (const StreamError& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
            EXPECT_EQ(e.Reason(), c.reason);
            // WithReason joins the text and the reason with ": ".
            EXPECT_EQ(WithReason(e), c.text + ": " + c.reason);
        }
    }
}

TEST(SafeFile, KeepsTheTargetsPermissionsAndMakesNewFilesPrivate)
{
    test::TempDir dir;
    WriteTextFile(dir / "shared", "old");
    ::chmod((dir / "shared").c_str(), 0644);
    // The existing file's 0644 survives the replace, while "fresh", which did not exist, is made
    // with 0600.
    ReplaceFileContent(dir / "shared", "new", 3);
    ReplaceFileContent(dir / "fresh", "new", 3);

    struct stat info {};
    ::stat((dir / "shared").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ::stat((dir / "fresh").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadTextFile(dir / "shared"), "new");
}

TEST(SafeFile, AnUncommittedWriterRemovesItsFreshFile)
{
    test::TempDir dir;
    {
        SafeFileWriter writer(dir / "target");
        // There is no Commit, so leaving the scope must discard the fresh file, and the target is
        // never created.
        writer.Write("partial", 7);
    }
    EXPECT_FALSE(PathExists(dir / "target"));
    EXPECT_TRUE(ListFilesByMask(dir.Path(), "*").empty());
}

namespace {

// Sets the umask for the life of the object.
unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Only the permission bits are kept, so modes compare as plain octal values such as 0644.
    return info.st_mode & 0777u;
}

bool IsLink(const std::string& path)
{
    struct stat info {};
    // lstat examines the link itself rather than what it points to, so this is true only for a
    // symbolic link.
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

TEST(SafeFile, TheFreshFileHasAShortMarkedNameSoTheLongestNamesCanBeWritten)
{
    test::TempDir dir;
    // The lengths range from a one-letter name up to 255 characters; the next test shows that 256
    // is refused.
    for (std::size_t length : {std::size_t {1}, std::size_t {238}, std::size_t {255}}) {
        const std::string target = dir / std::string(length, 'n');
        WriteTextFile(target, "old");
        {
            SafeFileWriter writer(target);
            writer.Write("new", 3);
            auto names = ListFilesByMask(dir.Path(), ".borvik-new-*");
            ASSERT_EQ(names.size(), 1u) << length;
            // The fresh name is the marker plus six characters whatever the target's length, so it
            // fits even beside a 255-character target.
            EXPECT_EQ(names[0].size(), std::string(kSafeWriteMarker).size() + 6) << names[0];
            writer.Commit();
        }
        EXPECT_EQ(ReadTextFile(target), "new") << length;
        // After Commit only the target remains in the directory.
        EXPECT_EQ(ListFilesByMask(dir.Path(), "*"), std::vector<std::string> {std::string(length, 'n')});
        (void)DeleteFileIfExists(target);
    }
}

// One byte more than names may have: the error says so before anything is
// written, for a private file and for a place the user chose alike.
TEST(SafeFile, ANameTooLongForTheFileSystemIsReportedAsSuch)
{
    test::TempDir dir;
    // At 256 characters this is one past the longest name the previous test writes.
    const std::string target = dir / std::string(256, 'n');
    for (SafeWriteTarget kind : {SafeWriteTarget::Private, SafeWriteTarget::UserChosen}) {
        try {
            ReplaceFileContent(target, "new", 3, kind);
            ADD_FAILURE() << "written";
        } catch (const StreamError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unable to create file \"" + target + "\": the name is too long for the file system");
        }
        EXPECT_TRUE(ListFilesByMask(dir.Path(), "*").empty());
    }
}

TEST(SafeFile, LinksAndNewFileModesByWhereTheTargetLies)
{
    test::TempDir dir;
    // Under umask 027, a new UserChosen file gets 0640, which is what this umask leaves of the
    // usual 0666; a Private file gets 0600 regardless.
    ScopedUmask umask(027);
    struct Case {
        SafeWriteTarget kind;
        unsigned newMode;       // a file that did not exist
        bool linkStays;         // a link to an existing file
    } cases[] = {
        {SafeWriteTarget::Private, 0600, false},
        {SafeWriteTarget::UserChosen, 0640, true},
    };
    for (const Case& c : cases) {
        const bool user = c.kind == SafeWriteTarget::UserChosen;
        const std::string tag = user ? "user chosen" : "private";
        (void)DeleteFileIfExists(dir / "new");
        ReplaceFileContent(dir / "new", "fresh", 5, c.kind);
        EXPECT_EQ(ModeOf(dir / "new"), c.newMode) << tag;

        // "real" is set to 0604 and must keep it in both cases: neither kind of write changes the
        // linked file's mode.
        WriteTextFile(dir / "real", "old");
        ::chmod((dir / "real").c_str(), 0604);
        (void)DeleteFileIfExists(dir / "link");
        ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
        // A Private write replaces the link itself with a regular file and leaves "real" holding
        // "old"; a UserChosen write keeps the link and writes through it into "real".
        ReplaceFileContent(dir / "link", "new", 3, c.kind);
        EXPECT_EQ(IsLink(dir / "link"), c.linkStays) << tag;
        EXPECT_EQ(ReadTextFile(dir / "link"), "new") << tag;
        EXPECT_EQ(ReadTextFile(dir / "real"), c.linkStays ? "new" : "old") << tag;
        EXPECT_EQ(ModeOf(dir / "real"), 0604u) << tag;
    }

    // Writing through a dangling link creates the file it names, in the user's usual mode.
    ASSERT_EQ(::symlink("sub/made", (dir / "dangling").c_str()), 0);
    ASSERT_TRUE(ForceDirectories(dir / "sub"));
    // The directory exists now, so writing through the dangling link creates "sub/made", and the
    // link stays a link.
    ReplaceFileContent(dir / "dangling", "made", 4, SafeWriteTarget::UserChosen);
    EXPECT_TRUE(IsLink(dir / "dangling"));
    EXPECT_EQ(ReadTextFile(dir / "sub/made"), "made");
    EXPECT_EQ(ModeOf(dir / "sub/made"), 0640u);

    // A loop of links cannot be written through; nothing is left behind.
    ASSERT_EQ(::symlink("loop2", (dir / "loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (dir / "loop2").c_str()), 0);
    // Resolving the loop fails with StreamError, and the check below shows no fresh file left
    // behind.
    EXPECT_THROW(ReplaceFileContent(dir / "loop1", "x", 1, SafeWriteTarget::UserChosen), StreamError);
    EXPECT_TRUE(ListFilesByMask(dir.Path(), ".borvik-new-*").empty());
}
