/*
 * Tests the helpers that turn cabinet rows into paths and names. These cover document bodies and
 * versions under the document's current folder, folder directories, and name, folder and link
 * lookups. They also cover timestamped working copy names in watchdir and parsing them back, the
 * watch directory's mode, and numbered temporaries for compressing and encrypting.
 */
#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/CabinetPaths.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace borvik;
using borvik::test::TestCabinet;

TEST(CabinetPaths, BodyAndVersionFilesFollowTheDocumentsCurrentFolder)
{
    TestCabinet cabinet;
    cabinet.Exec("insert into document (id, folder_id, name, type) values (12, 3, 'Tax', '.pdf')");
    cabinet.Exec("insert into document_history (id, doc_id, version_id, type) values (40, 12, 2, '.txt')");
    const std::string& dir = Shared().FilesDir;
    // A body path is folder id then document id. A version looks up history row 40 to find
    // document 12 and appends the version number passed in, so (40, 2) gives 3/12.2.
    EXPECT_EQ(GetCabinetFileName(12, 0), dir + "3/12");
    EXPECT_EQ(GetCabinetFileName(40, 2), dir + "3/12.2");
    EXPECT_EQ(GetCabinetFileName(40, 5), dir + "3/12.5");  // the number is the argument's
    // Moving the document moves its versions' paths too, so the folder is read from the document
    // row on each call.
    cabinet.Exec("update document set folder_id=1 where id=12");
    EXPECT_EQ(GetCabinetFileName(40, 2), dir + "1/12.2");
    // Missing rows give the empty folder part, and document 0 for a missing version.
    EXPECT_EQ(GetCabinetFileName(99, 0), dir + "/99");
    EXPECT_EQ(GetCabinetFileName(99, 1), dir + "/0.1");
    EXPECT_EQ(GetFolderDirName(3), dir + "3");
}

TEST(CabinetPaths, LookupsOfNamesFoldersAndLinks)
{
    TestCabinet cabinet;
    cabinet.Exec("insert into document (id, folder_id, name, link) values (5, 2, 'O''Hara', 1)");
    EXPECT_EQ(GetDocumentName(5), "O'Hara");
    EXPECT_EQ(GetDocumentFolder(5), 2);
    EXPECT_EQ(GetFolderName(2), "Pictures");
    EXPECT_TRUE(FileIsLink(5));
    EXPECT_FALSE(FileIsLink(6));
    EXPECT_EQ(GetDocumentName(6), "");
    EXPECT_EQ(GetDocumentFolder(6), 0);
}

TEST(CabinetPaths, WorkingCopyNamesUseTheRowsIdTimeAndType)
{
    TestCabinet cabinet;
    // TZ is fixed to UTC so the fake clock's 1700000000 seconds format as 20231114221320 on any
    // machine; tzset makes the C library read the new value.
    test::ScopedEnv tz("TZ", "UTC");
    tzset();
    // The clock is put back at the end; a failing EXPECT does not stop the test, so that reset
    // still runs.
    SetClockForTesting([] { return UnixSeconds {1700000000}; });
    EXPECT_EQ(GetWorkingCopyName(40, ".txt"), Shared().FilesDir + "watchdir/BORVIK-40-20231114221320.txt");
    EXPECT_EQ(GetWorkingCopyName(12, ""), Shared().FilesDir + "watchdir/BORVIK-12-20231114221320");
    // Asking for a working copy name also creates the watch directory.
    EXPECT_TRUE(DirectoryExists(Shared().FilesDir + "watchdir"));
    SetClockForTesting({});
}

// Exactly the form GetWorkingCopyName gives a name, and nothing like it.
TEST(CabinetPaths, AWorkingCopysNameIsReadBackIntoItsIdAndType)
{
    // The cases pin the grammar: upper-case BORVIK-, a decimal id from 1 to 2147483647 with no
    // sign or leading zero, a dash, exactly fourteen digits, and then whatever follows, even
    // without a dot, as the type.
    struct Case {
        const char* name;
        std::int32_t id;  // 0: not a working copy's name
        const char* type;
    } cases[] = {
        {"BORVIK-40-20231114221320.txt", 40, ".txt"},
        {"BORVIK-12-20231114221320", 12, ""},
        {"BORVIK-2147483647-20231114221320.a b", 2147483647, ".a b"},
        {"BORVIK-7-20231114221320.txt.bak", 7, ".txt.bak"},  // the type decides, not the name
        {"BORVIK-7-202311142213201", 7, "1"},
        {"borvik-7-20231114221320.txt", 0, ""},
        {"Borvik-7-20231114221320.txt", 0, ""},
        {"BORVIK-notes.txt", 0, ""},
        {"BORVIK--7-20231114221320.txt", 0, ""},
        {"BORVIK-07-20231114221320.txt", 0, ""},
        {"BORVIK-0-20231114221320.txt", 0, ""},
        {"BORVIK-2147483648-20231114221320.txt", 0, ""},
        {"BORVIK-99999999999-20231114221320.txt", 0, ""},
        {"BORVIK-7-2023111422132.txt", 0, ""},
        {"BORVIK-7-2023111422132x.txt", 0, ""},
        {"BORVIK-7_20231114221320.txt", 0, ""},
        {"BORVIK-7", 0, ""},
        {"BORVIK-", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const std::optional<WorkingCopyNameParts> parts = ParseWorkingCopyName(c.name);
        // The ASSERT ends the test at the first name accepted or refused wrongly, so the ID and
        // Type checks run only on accepted names.
        ASSERT_EQ(parts.has_value(), c.id != 0) << c.name;
        if (parts) {
            EXPECT_EQ(parts->ID, c.id) << c.name;
            EXPECT_EQ(parts->Type, c.type) << c.name;
        }
    }
}

TEST(CabinetPaths, TheWatchDirectoryIsClosedToOthersEvenWhenItWasMadeElsewhere)
{
    TestCabinet cabinet;
    const std::string watch = Shared().FilesDir + "watchdir";
    ASSERT_TRUE(ForceDirectories(watch));
    // Opening the directory to 0755 first shows that GetBorvikTempDir narrows a directory that
    // already exists, not only the ones it creates.
    ASSERT_EQ(::chmod(watch.c_str(), 0755), 0);
    (void)GetBorvikTempDir();
    struct stat info {};
    ASSERT_EQ(::stat(watch.c_str(), &info), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits too, so none of them may be set.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(CabinetPaths, StoringTemporariesTakeTheLowestFreeNumber)
{
    test::TempDir dir;
    // The number sits between the prefix and .tmp, and counting starts at 1.
    EXPECT_EQ(GetStoringTempName(dir.Path(), kCompressTempPrefix), dir.Path() + "borvik_ziptmp_1.tmp");
    test::WriteTextFile(dir.Path() + "borvik_ziptmp_1.tmp", "");
    ForceDirectories(dir.Path() + "borvik_ziptmp_2.tmp");
    // A dangling link counts as taken just like a file or a directory, so after 1 to 3 the next
    // free number is 4.
    ASSERT_EQ(::symlink((dir.Path() + "nowhere").c_str(), (dir.Path() + "borvik_ziptmp_3.tmp").c_str()), 0);
    EXPECT_EQ(GetStoringTempName(dir.Path(), kCompressTempPrefix), dir.Path() + "borvik_ziptmp_4.tmp");
    // Each prefix is numbered on its own, so the encrypt temporary still gets 1.
    EXPECT_EQ(GetStoringTempName(dir.Path(), kEncryptTempPrefix), dir.Path() + "borvik_enctmp_1.tmp");
}
