/*
 * Tests the start-up dialogs' logic through the scripted UI of TestCabinet: where the data lives,
 * how login retries, and how the progress window is driven.
 */
#include "store/Messages.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

using namespace borvik;
using borvik::test::TestCabinet;

TEST(Messages, SetupAppDerivesTheCabinetPathsFromTheLocation)
{
    TestCabinet cabinet;
    test::ScopedEnv home("HOME", "/home/anna");
    cabinet.Ui().AnswerDataLocation(std::string("/media/Data/cab"));
    ASSERT_TRUE(SetupApp("default"));
    // The suggestion is the home directory plus Borvik/Data/; the chosen location then gives the
    // files directory location/name/ and the database location/name.db.
    EXPECT_EQ(cabinet.Ui().Log().back(), "AskDataLocation(/home/anna/Borvik/Data/)");
    EXPECT_EQ(Shared().FilesDir, "/media/Data/cab/default/");
    EXPECT_EQ(Shared().DBName, "/media/Data/cab/default.db");

    Shared().FilesDir = "unchanged";
    // A cancelled question refuses setup and leaves the shared paths as they were.
    cabinet.Ui().AnswerDataLocation(std::nullopt);
    EXPECT_FALSE(SetupApp("default"));
    EXPECT_EQ(Shared().FilesDir, "unchanged");
}

// Without a home no location is suggested: one in the shared temporary
// directory would belong to whoever made it first.
TEST(Messages, WithoutAHomeNoDataLocationIsSuggested)
{
    TestCabinet cabinet;
    // An unset HOME and an empty HOME both count as no home, even with TEMP pointing at a usable
    // directory.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        test::ScopedEnv noHome("HOME", home);
        test::ScopedEnv temp("TEMP", cabinet.DataLocation().c_str());
        EXPECT_EQ(DefaultDataLocation(), "");
        cabinet.Ui().AnswerDataLocation(std::nullopt);
        EXPECT_FALSE(SetupApp("default"));
        EXPECT_EQ(cabinet.Ui().Log().back(), "AskDataLocation()");
    }
}

TEST(Messages, LoginGivesThreeTriesWithANoticeAfterEachMiss)
{
    struct Case {
        std::vector<std::optional<std::string>> answers;
        bool accepted;
        std::size_t notices;
    } cases[] = {
        {{std::string("secret")}, true, 0},
        {{std::string("Secret"), std::string("secret")}, true, 1},
        {{std::string("a"), std::nullopt, std::string("SECRET")}, false, 3},
    };
    // Each case gets a fresh cabinet so scripted answers do not carry over. The third case shows
    // that a cancel counts as a miss with its own notice, and that three misses end the login.
    for (const Case& c : cases) {
        TestCabinet cabinet;
        for (const auto& answer : c.answers)
            cabinet.Ui().AnswerPassword(answer);
        EXPECT_EQ(Login("secret"), c.accepted);
        EXPECT_EQ(cabinet.Ui().Calls("ShowNotice").size(), c.notices);
        EXPECT_EQ(cabinet.Ui().Calls("AskPassword").size(), c.answers.size());
        EXPECT_TRUE(cabinet.Ui().ScriptUsedUp());
    }
}

TEST(Messages, AnEmptyStoredPasswordIsMatchedByCancel)
{
    TestCabinet cabinet;
    cabinet.Ui().AnswerPassword(std::nullopt);
    // Cancel answers as an empty password, which matches an empty stored one.
    EXPECT_TRUE(Login(""));
}

TEST(Messages, ProgressShowsTheTextAndLetsTheWindowDraw)
{
    TestCabinet cabinet;
    InitializeProgresForm("Please wait, decompressing file...", 10);
    InitializeProgresForm("Please wait, decrypting file...", 10);
    HideProgresForm();
    // A second show with no hide in between just shows the new text; each show is followed by one
    // event pass.
    EXPECT_EQ(cabinet.Ui().Log(), (std::vector<std::string> {
                                      "ShowProgress(Please wait, decompressing file...)", "ProcessEvents()",
                                      "ShowProgress(Please wait, decrypting file...)", "ProcessEvents()",
                                      "HideProgress()"}));
}
