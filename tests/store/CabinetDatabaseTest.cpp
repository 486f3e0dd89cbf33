#include "platform/FileUtils.h"
#include "platform/Sqlite.h"
#include "store/CabinetDatabase.h"
#include "store/Database.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

using namespace borvik;
using borvik::test::TestCabinet;

namespace {

int Folders(const std::string& database)
{
    SqliteConnection read("read");
    read.Open(database);
    return GetIntegerField(read, "select count(*) from folder");
}

}  // namespace

TEST(CabinetDatabase, IsMadeWholeUnderItsNameAndNothingIsLeftBeside)
{
    TestCabinet cabinet;
    const std::string database = cabinet.DataLocation() + "new/default.db";
    ASSERT_TRUE(ForceDirectories(cabinet.DataLocation() + "new"));
    // What a build cut off by a kill leaves: a half-made file and its journal.
    test::WriteTextFile(CabinetDatabaseBuildName(database), std::string(2048, 'x'));
    test::WriteTextFile(CabinetDatabaseBuildName(database) + "-journal", std::string(512, 'y'));

    ASSERT_TRUE(MakeCabinetDatabase(database));
    EXPECT_EQ(Folders(database), 3);
    EXPECT_EQ(ListFilesByMask(cabinet.DataLocation() + "new", "*"), std::vector<std::string> {"default.db"});
    EXPECT_TRUE(cabinet.Ui().Log().empty());
}

TEST(CabinetDatabase, ABuildThatFailsLeavesNothing)
{
    TestCabinet cabinet;
    const std::string location = cabinet.DataLocation() + "full/";
    ASSERT_TRUE(ForceDirectories(location));
    {
        test::FileSizeLimit fullDisk(1024);  // no page of a database fits
        EXPECT_FALSE(MakeCabinetDatabase(location + "default.db"));
    }
    ASSERT_EQ(cabinet.Ui().Log().size(), 1u);
    EXPECT_EQ(cabinet.Ui().Log()[0].rfind("ShowError(Error checking table|", 0), 0u);
    EXPECT_TRUE(ListFilesByMask(location, "*").empty());

    // A place where no file can be made: the engine's error, and nothing made.
    EXPECT_THROW((void)MakeCabinetDatabase(cabinet.DataLocation() + "missing/default.db"), SqlError);
    EXPECT_FALSE(PathExists(cabinet.DataLocation() + "missing"));
}
