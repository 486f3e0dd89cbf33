/*
 * Tests that LockCabinet lets only one holder have a cabinet's files directory at a time. A second
 * attempt while the first lock is alive fails, and it reports once on stderr and once as a
 * ShowInformation box in the test cabinet's UI log. After the first holder leaves its scope, the
 * directory can be locked again. A directory that cannot be locked still yields a lock object, one
 * whose Held() is false, with a console warning and no box.
 */
#include "store/CabinetLock.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

using namespace borvik;
using borvik::test::TestCabinet;

TEST(CabinetLock, ASecondHolderIsToldWhichCabinetIsInUse)
{
    TestCabinet cabinet;
    const std::string filesDir = Shared().FilesDir;
    {
        // The first lock lives until the closing brace; its destruction is what lets the later
        // LockCabinet call succeed.
        std::optional<DirectoryLock> first = LockCabinet(filesDir);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->Held());
        EXPECT_TRUE(cabinet.Ui().Log().empty());

        testing::internal::CaptureStderr();
        // This call is made while first is still in scope; the box reaches the log as its title
        // and message joined by a bar.
        EXPECT_FALSE(LockCabinet(filesDir));
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(console, "Borvik is already running with this cabinet: " + filesDir + "\n");
        EXPECT_EQ(cabinet.Ui().Log(),
                  std::vector<std::string> {"ShowInformation(Borvik is already running|Borvik is already running "
                                            "with this cabinet:\n" +
                                            filesDir +
                                            "\n\nOnly one Borvik can work with a cabinet at a time. Use the window "
                                            "that is open already; this one will now close.)"});
    }
    // Clearing the log makes the final emptiness check cover only the new lock.
    cabinet.Ui().ClearLog();
    std::optional<DirectoryLock> next = LockCabinet(filesDir);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Held());
    EXPECT_TRUE(cabinet.Ui().Log().empty());
}

TEST(CabinetLock, WithoutLocksTheRunGoesOnUnprotected)
{
    // A directory that cannot be locked stands in for a file system without locks.
    TestCabinet cabinet;
    testing::internal::CaptureStderr();
    // A lock that is present but not held means the run goes on unprotected instead of stopping,
    // so the optional must still have a value.
    std::optional<DirectoryLock> lock = LockCabinet(cabinet.Dir() / "not-there/");
    const std::string console = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->Held());
    EXPECT_NE(console.find("cannot lock the cabinet " + cabinet.Dir() / "not-there/"), std::string::npos);
    EXPECT_TRUE(cabinet.Ui().Log().empty());
}
