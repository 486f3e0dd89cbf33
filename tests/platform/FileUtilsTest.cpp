/*
 * Tests of the file helpers: choosing the temporary directory from the environment, copying with
 * its error messages and guards, modification times, listing by mask, splitting paths, and telling
 * whether two names reach one file. Each test makes its files under its own TempDir, and some
 * build a named pipe, a directory, a symbolic link or a hard link to drive the helpers down their
 * special paths.
 */
#include "platform/FileUtils.h"
#include "platform/Stream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace borvik;
using borvik::test::ScopedEnv;
using borvik::test::WriteTextFile;

TEST(FileUtils, SystemTempDirTakesTheFirstNonEmptyOfTempTmpTmpdir)
{
    // Each row sets TEMP, TMP and TMPDIR. In the third row, TEMP is empty and is passed over, so
    // "/a/" wins and keeps its single slash. With none of them set, the result is "/tmp/".
    struct Case {
        const char* temp;
        const char* tmp;
        const char* tmpdir;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, "/tmp/"},
        {nullptr, nullptr, "/var/folders/x", "/var/folders/x/"},
        {"", "/a/", "/b", "/a/"},
        {"/t", "/a", "/b", "/t/"},
    };
    for (const Case& c : cases) {
        ScopedEnv temp("TEMP", c.temp), tmp("TMP", c.tmp), tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(SystemTempDir(), c.expected);
    }
}

TEST(FileUtils, CopyReportsTheFailingSideInItsOwnWords)
{
    test::TempDir dir;
    WriteTextFile(dir / "src", "content");

    // Turns a thrown StreamError into its text, and into "no error" when the action returns. Each
    // expectation therefore compares the whole message: a missing source reads "open" and a target
    // in a missing directory reads "create".
    auto messageOf = [](auto&& action) {
        try {
            action();
        } catch (const StreamError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(messageOf([&] { CopyFileTo(dir / "none", dir / "dst"); }),
              "Unable to open file \"" + (dir / "none") + "\"");
    EXPECT_EQ(messageOf([&] { CopyFileTo(dir / "src", dir / "no/such/dir/dst"); }),
              "Unable to create file \"" + (dir / "no/such/dir/dst") + "\"");

    CopyFileTo(dir / "src", dir / "dst");
    EXPECT_EQ(test::ReadTextFile(dir / "dst"), "content");
}

// The target keeps its content, and no fresh file is left beside it, when the
// source is no regular file (refused without waiting on a pipe) or changes
// before the copy replaces the target.
TEST(FileUtils, CopyReplacesTheTargetOnlyWithTheWholeOfAnUnchangedRegularFile)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(ForceDirectories(dir / "folder"));
    struct Case {
        std::string source;
        // The callback runs after the source has been read. The source is then cut shorter, made
        // longer, or replaced by a rename with the very same bytes, and each of these still counts
        // as changed. An exception the callback throws reaches the caller with its own message.
        std::function<void()> meanwhile;  // once the source is read
        std::string message;
    };
    const std::string changed = "\" changed while it was being read; try again once it is no longer being changed";
    const Case cases[] = {
        {dir / "pipe", {}, "Unable to open file \"" + (dir / "pipe") + "\": it is a named pipe, not a regular file"},
        {dir / "folder", {}, "Unable to open file \"" + (dir / "folder") + "\": it is a directory, not a regular file"},
        {"/dev/zero", {}, "Unable to open file \"/dev/zero\": it is a device, not a regular file"},
        {dir / "src", [&] { WriteTextFile(dir / "src", "cut"); }, "File \"" + (dir / "src") + changed},
        {dir / "src", [&] { WriteTextFile(dir / "src", "source content and more"); },
         "File \"" + (dir / "src") + changed},
        {dir / "src",
         [&] {
             WriteTextFile(dir / "other", "source content");
             ASSERT_TRUE(RenameFile(dir / "other", dir / "src"));
         },
         "File \"" + (dir / "src") + changed},
        {dir / "src", [] { throw StreamError("refused by the caller"); }, "refused by the caller"},
    };
    for (const Case& c : cases) {
        // Both files are written afresh each round, because the previous case may have rewritten
        // the source or renamed another file over it.
        WriteTextFile(dir / "src", "source content");
        WriteTextFile(dir / "dst", "target content");
        std::string message = "no error";
        try {
            // Private is the target mode under test; the callback is where a case changes the
            // source mid-copy.
            CopyFileTo(c.source, dir / "dst", SafeWriteTarget::Private, c.meanwhile);
        } catch (const StreamError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
        // Whatever the failure, the target's earlier content must survive.
        EXPECT_EQ(test::ReadTextFile(dir / "dst"), "target content") << c.message;
        // No name containing kSafeWriteMarker may remain, so the fresh file written before
        // replacing the target is gone on every failing path.
        EXPECT_TRUE(ListFilesByMask(dir.Path(), std::string("*") + kSafeWriteMarker + "*").empty()) << c.message;
    }
}

TEST(FileUtils, ModificationTimeToTheSecondAndMissingFileReadsAsMinusOne)
{
    test::TempDir dir;
    WriteTextFile(dir / "f", "x");
    // A whole-second time, so it must read back exactly.
    ASSERT_TRUE(SetFileModificationTime(dir / "f", 1700000000));
    EXPECT_EQ(FileModificationTime(dir / "f"), 1700000000);
    EXPECT_EQ(FileModificationTime(dir / "missing"), kMissingFileTime);
}

TEST(FileUtils, MaskMatchesWithoutRegardToCaseAndSkipsDirectories)
{
    test::TempDir dir;
    WriteTextFile(dir / "BORVIK-1-20240101000000.txt", "");
    WriteTextFile(dir / "borvik-2-20240101000000", "");
    WriteTextFile(dir / "other.txt", "");
    ForceDirectories(dir / "BORVIK-dir");
    // Both case spellings match "BORVIK-*", the directory BORVIK-dir is left out, and other.txt
    // does not match.
    EXPECT_EQ(ListFilesByMask(dir.Path(), "BORVIK-*"),
              (std::vector<std::string> {"BORVIK-1-20240101000000.txt", "borvik-2-20240101000000"}));
}

TEST(FileUtils, NamesAndExtensions)
{
    // Only the last path component is searched for a dot, so the dot in "b.c" never counts, and
    // README has no extension.
    EXPECT_EQ(ExtensionOf("/a/b.c/report.PDF"), ".PDF");
    EXPECT_EQ(ExtensionOf("/a/b.c/README"), "");
    EXPECT_EQ(FileNameOf("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
    EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
}

TEST(FileUtils, SameFileComparesTheRealFilesNotTheNames)
{
    borvik::test::TempDir dir;
    ASSERT_TRUE(ForceDirectories(dir / "a"));
    WriteTextFile(dir / "a/f", "x");
    WriteTextFile(dir / "a/g", "x");
    ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "b").c_str()), 0);
    ASSERT_EQ(::link((dir / "a/f").c_str(), (dir / "a/h").c_str()), 0);
    EXPECT_TRUE(SameFile(dir / "a/f", dir / "b/f"));   // through a linked directory
    EXPECT_TRUE(SameFile(dir / "a/f", dir / "a/h"));   // a second name
    EXPECT_TRUE(SameFile(dir / "a", dir / "b/"));
    EXPECT_FALSE(SameFile(dir / "a/f", dir / "a/g"));  // the same bytes, another file
    EXPECT_FALSE(SameFile(dir / "a/f", dir / "a/missing"));
    // A missing file equals nothing, not even the same name.
    EXPECT_FALSE(SameFile(dir / "a/missing", dir / "a/missing"));
    EXPECT_TRUE(FlushDirectory(dir / "a"));
    EXPECT_FALSE(FlushDirectory(dir / "a/missing"));
    // On failure, the error code is also handed back through the optional pointer.
    int error = 0;
    EXPECT_FALSE(FlushDirectory(dir / "a/missing", &error));
    EXPECT_EQ(error, ENOENT);
}
