#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "platform/Stream.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace borvik;
using borvik::test::ReadTextFile;
using borvik::test::WriteTextFile;

TEST(SafeFile, FailedWriteLeavesTheTargetIntactAndNoFreshFileBehind)
{
    test::TempDir dir;
    WriteTextFile(dir / "body", "the only copy");
    std::string big(1 << 16, 'x');
    {
        test::FileSizeLimit limit(1024);  // as if the disk were full
        EXPECT_THROW(ReplaceFileContent(dir / "body", big.data(), big.size()), StreamError);
    }
    EXPECT_EQ(ReadTextFile(dir / "body"), "the only copy");
    EXPECT_EQ(ListFilesByMask(dir.Path(), "*"), std::vector<std::string> {"body"});
}

TEST(SafeFile, KeepsTheTargetsPermissionsAndMakesNewFilesPrivate)
{
    test::TempDir dir;
    WriteTextFile(dir / "shared", "old");
    ::chmod((dir / "shared").c_str(), 0644);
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
        writer.Write("partial", 7);
    }
    EXPECT_FALSE(PathExists(dir / "target"));
    EXPECT_TRUE(ListFilesByMask(dir.Path(), "*").empty());
}
