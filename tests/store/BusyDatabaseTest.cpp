#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/WatchList.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/HoldAtStep.h"
#include "tests/support/SecondConnection.h"

#include <gtest/gtest.h>

#include <chrono>

// Another program reading or writing the cabinet's database (a backup tool, a
// database browser) while the program writes to it.

using namespace borvik;
using namespace borvik::test;
using namespace std::chrono_literals;

// The other program takes the database just before the new document's row is
// written. Held for a moment (a read transaction, or the write lock), the add
// waits and goes through; held beyond the wait, it answers -1 and leaves
// neither row nor body behind.
TEST(BusyDatabase, AnAddWaitsForAnotherProgramHoldingTheDatabaseForAMoment)
{
    DocumentCabinet cab;
    SecondConnection other(Shared().DBName);
    ASSERT_TRUE(ForceDirectories(cab.Outside("")));
    const std::string source = cab.Outside("letter.txt");
    WriteBytes(source, ToBytes("Dear Anna"));
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write lock" : "read transaction");
        HoldAtStep hold("add: body stored", [&] {
            write ? other.HoldWrite() : other.HoldRead();
            other.ReleaseAfter(500ms);
        });
        const std::int32_t id = AddDocument(1, "Letter", source, 0, true, true, false, false);
        ASSERT_TRUE(hold.Held());
        EXPECT_GT(id, 0);
        EXPECT_EQ(Number(cab, "select count(*) from document where id=" + std::to_string(id)), 1);
        EXPECT_TRUE(FileExists(GetCabinetFileName(id, 0)));
    }

    const std::int32_t documents = Number(cab, "select count(*) from document");
    const std::int32_t next = Number(cab, "select max(id) from document") + 1;
    {
        HoldAtStep hold("add: body stored", [&] { other.HoldRead(); });
        EXPECT_EQ(AddDocument(1, "Letter", source, 0, true, true, false, false), -1);
        ASSERT_TRUE(hold.Held());
    }
    other.Release();
    EXPECT_EQ(Number(cab, "select count(*) from document"), documents);
    EXPECT_FALSE(PathExists(cab.InFolder(1, std::to_string(next))));
    EXPECT_EQ(ReadBytes(source), ToBytes("Dear Anna"));
}

// The watch-list row of an opened file: written after a moment's wait, and
// when it still cannot be written the database's message comes back, so that
// the open can be taken back instead of watching a file nothing keeps.
TEST(BusyDatabase, AWatchListRowThatCannotBeWrittenIsAnswered)
{
    DocumentCabinet cab;
    SecondConnection other(Shared().DBName);
    ASSERT_TRUE(ForceDirectories(cab.Outside("")));
    const std::string source = cab.Outside("letter.txt");
    WriteBytes(source, ToBytes("Dear Anna"));
    const std::int32_t id = AddDocument(1, "Letter", source, 0, false, false, false, false);
    ASSERT_GT(id, 0);

    TWatchList list;
    const std::string first = GetTempFile(id, 0);
    list.WatchFile(id, first);
    other.HoldRead();
    other.ReleaseAfter(500ms);
    EXPECT_EQ(list.AddFile(id, first), "");
    EXPECT_EQ(Text(cab, "select file_name from watchlist"), first);

    const std::string second = first + ".second";
    WriteBytes(second, ToBytes("Dear Anna"));
    list.WatchFile(id, second);
    other.HoldWrite();
    EXPECT_EQ(list.AddFile(id, second), "SqliteConnection : database is locked");
    other.Release();
    EXPECT_EQ(Number(cab, "select count(*) from watchlist"), 1);
}
