/*
 * Checks LockSettings on a settings directory. The first call makes the directory and answers a
 * held lock without any dialog. A second call while that lock lives answers nothing, writes one
 * line to standard error and logs one information dialog with SettingsInUseMessage as its text.
 * Once the first lock is destroyed, the lock can be taken again. Where the directory cannot be
 * made, the call still answers a lock, not held, and warns on standard error only.
 */
#include "platform/FileUtils.h"
#include "store/SettingsLock.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

using namespace borvik;
using borvik::test::TestCabinet;

TEST(SettingsLock, MakesTheDirectoryAndTellsASecondHolderWhichSettingsAreInUse)
{
    TestCabinet cabinet;
    const std::string settings = cabinet.Dir() / "config/Borvik/";
    {
        std::optional<DirectoryLock> first = LockSettings(settings);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->Held());
        EXPECT_TRUE(DirectoryExists(settings));
        EXPECT_TRUE(cabinet.Ui().Log().empty());

        // Only the refused second call is captured, so the expected console text is exactly its
        // one line.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LockSettings(settings));
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(console, "Borvik is already running with these settings: " + settings + "\n");
        EXPECT_EQ(cabinet.Ui().Log(),
                  std::vector<std::string> {"ShowInformation(Borvik is already running|Borvik is already running "
                                            "with these settings:\n" +
                                            settings +
                                            "\n\nOnly one Borvik can run with the same settings at a time. Use the "
                                            "window that is open already; this one will now close.)"});
        // Ties the shown dialog to SettingsInUseMessage, so the message function and the dialog
        // cannot drift apart unnoticed.
        EXPECT_EQ(cabinet.Ui().Log().front(),
                  "ShowInformation(Borvik is already running|" + SettingsInUseMessage(settings) + ")");
    }
    // The first lock was destroyed at the closing brace above; the log is cleared so the checks
    // below see only the retry.
    cabinet.Ui().ClearLog();
    std::optional<DirectoryLock> next = LockSettings(settings);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Held());
    EXPECT_TRUE(cabinet.Ui().Log().empty());
}

TEST(SettingsLock, WithoutLocksTheRunGoesOnUnprotected)
{
    // A directory that cannot be made stands in for a file system without locks.
    TestCabinet cabinet;
    test::WriteTextFile(cabinet.Dir() / "blocker", "a file where the directory should be");
    testing::internal::CaptureStderr();
    std::optional<DirectoryLock> lock = LockSettings(cabinet.Dir() / "blocker/Borvik/");
    const std::string console = testing::internal::GetCapturedStderr();
    // An unlockable directory still answers a lock, only not held, which leaves an empty answer to
    // mean that another holder has the settings.
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->Held());
    EXPECT_NE(console.find("cannot lock its settings " + cabinet.Dir() / "blocker/Borvik/"), std::string::npos);
    EXPECT_TRUE(cabinet.Ui().Log().empty());
}
