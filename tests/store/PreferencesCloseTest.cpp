/*
 * Tests closing the preferences dialog: trimming typed passwords, the message that keeps the
 * dialog open, the values to be saved, and the order in which the two settings reach the config
 * file.
 */
#include "store/ConfigFile.h"
#include "store/PasswordCheck.h"
#include "store/PreferencesClose.h"
#include "store/StringCipher.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace borvik;
using borvik::test::ReadTextFile;
using borvik::test::ScopedEnv;
using borvik::test::TempDir;

namespace {

// The empty stored value, meaning no password is stored.
const std::string kNone;
const std::string kNoPassword = "If you request a password, you should set some password...";
const std::string kDiffer = "Passwords you entered do not match.";
// A readable hash of "password" (one round, for speed) and the same value damaged.
const std::string kHashed = "$pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
// Cut short, so it no longer reads as a hash and counts as no password.
const std::string kDamaged = "$pbkdf2-sha256$1$73616c74$120fb6cf";

}  // namespace

TEST(PreferencesClose, TrimsBlanksAroundTypedPasswords)
{
    // Blanks, tabs and line ends go from both ends; inner blanks and multi-byte letters stay.
    EXPECT_EQ(TrimPassword("  Open Sesame \t"), "Open Sesame");
    EXPECT_EQ(TrimPassword(" \r\n"), "");
    EXPECT_EQ(TrimPassword("a b"), "a b");
    EXPECT_EQ(TrimPassword("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");  // letters beyond ASCII stay
}

TEST(PreferencesClose, WhenTheDialogMayClose)
{
    struct Case {
        bool request;
        const char* first;
        const char* second;
        std::string stored;
        std::string error;
    } cases[] = {
        // Switched off: always, whatever the boxes hold.
        {false, "", "", kNone, ""},
        {false, "abc", "xyz", kNone, ""},
        // Switched on with both boxes left empty: only when a password is stored.
        {true, "", "", kNone, kNoPassword},
        {true, "", "", kHashed, ""},
        {true, "", "", "old plain", ""},
        {true, "", "", kDamaged, kNoPassword},
        {true, "  ", " ", kHashed, ""},
        {true, "  ", " ", kNone, kNoPassword},
        // The first box empty but not the second.
        {true, "", "abc", kHashed, kNoPassword},
        // Two entries: equal after trimming, letter case counts.
        {true, "abc", "abc", kNone, ""},
        {true, " abc ", "abc\t", kNone, ""},
        {true, "abc", "abd", kHashed, kDiffer},
        {true, "abc", "ABC", kNone, kDiffer},
        {true, "abc", "", kHashed, kDiffer},
    };
    // The answer is the message to show, or empty when the dialog may close. A damaged stored hash
    // counts as none, and once trimmed the first box alone decides whether a new password was
    // typed.
    for (const Case& c : cases)
        EXPECT_EQ(PreferencesCloseError({c.request, c.first, c.second}, c.stored), c.error)
            << c.request << " [" << c.first << "] [" << c.second << "] " << c.stored;
}

TEST(PreferencesClose, ANewPasswordIsStoredHashedAndTrimmed)
{
    for (bool request : {true, false}) {
        // The switch value and the hash are saved encrypted; the new password is trimmed before
        // hashing, so only the trimmed form matches.
        PreferencesValues values = PreferencesToSave({request, "  Open Sesame ", "Open Sesame"}, kHashed);
        // The switch is stored as one of two fixed texts, chosen by the request flag.
        EXPECT_EQ(DecryptString(values.TimerDelay), request ? "Lumpa5842" : "Sprokel2695");
        const std::string stored = DecryptString(values.TimerHash);
        EXPECT_TRUE(IsHashedStartupPassword(stored)) << stored;
        EXPECT_TRUE(StartupPasswordMatches("Open Sesame", stored));
        EXPECT_FALSE(StartupPasswordMatches("  Open Sesame ", stored));
        EXPECT_FALSE(StartupPasswordMatches("password", stored));  // the old one is gone
        EXPECT_EQ(stored.find("Sesame"), std::string::npos);
    }
}

TEST(PreferencesClose, EmptyBoxesKeepTheStoredPassword)
{
    // As it stands when hashed, hashed now when an older version wrote it in the clear.
    for (bool request : {true, false}) {
        // With empty or blank boxes, a hashed value is kept exactly, salt and all.
        EXPECT_EQ(DecryptString(PreferencesToSave({request, "", ""}, kHashed).TimerHash), kHashed);
        EXPECT_EQ(DecryptString(PreferencesToSave({request, " ", ""}, kHashed).TimerHash), kHashed);

        // A plain stored value is hashed as it stands, untrimmed, so its leading blank is still
        // part of the answer.
        const std::string rewritten = DecryptString(PreferencesToSave({request, "", ""}, " Old Secret").TimerHash);
        EXPECT_TRUE(IsHashedStartupPassword(rewritten)) << rewritten;
        EXPECT_TRUE(StartupPasswordMatches(" Old Secret", rewritten));  // the answer it always took
        EXPECT_FALSE(StartupPasswordMatches("Old Secret", rewritten));
        EXPECT_EQ(rewritten.find("Secret"), std::string::npos);
    }
}

TEST(PreferencesClose, NothingToKeepStoresTheEmptyText)
{
    for (const std::string& stored : {kNone, kDamaged}) {
        // The first box is empty, so nothing new was typed; with no usable stored value, the hash
        // field is saved as the empty text.
        PreferencesValues values = PreferencesToSave({false, "", "x"}, stored);
        EXPECT_EQ(values.TimerHash, "");
        EXPECT_EQ(DecryptString(values.TimerDelay), "Sprokel2695");
    }
}

TEST(PreferencesClose, SavesBothValuesPasswordFirst)
{
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
    TBorvikConfigFile config("config.ini");
    config.SetValue("Main", "DataPath", "/data/default/");
    config.SetValue("Preferences", "TimerDelay", EncryptString("Lumpa5842"));
    config.SetValue("Preferences", "TimerHash", EncryptString(kHashed));
    // The config starts with the switch on and a hashed password stored.
    EXPECT_TRUE(StartupPasswordSwitchedOn(config));
    EXPECT_EQ(StoredStartupPassword(config), kHashed);

    const PreferencesValues off = PreferencesToSave({false, "New One", "New One"}, kHashed);
    {
        // Room for the new password but not for the longer switch value that follows it.
        TBorvikConfigFile probe("probe.ini");
        probe.SetValue("Main", "DataPath", "/data/default/");
        probe.SetValue("Preferences", "TimerDelay", EncryptString("Lumpa5842"));
        probe.SetValue("Preferences", "TimerHash", off.TimerHash);
        // The probe's file size becomes the write limit, so the save can write the new hash but
        // fails once the switch value follows.
        test::FileSizeLimit fullDisk(ReadTextFile(probe.FileName()).size());
        EXPECT_THROW(SavePreferences(config, off), std::exception);
    }
    TBorvikConfigFile onDisk("config.ini");
    // After the failed save, the new hash is on disk while the switch still holds its old on
    // value, showing the password setting is written before the switch.
    EXPECT_TRUE(StartupPasswordSwitchedOn(onDisk));
    EXPECT_TRUE(StartupPasswordMatches("New One", StoredStartupPassword(onDisk)));

    // Without the limit the same save completes, turning the switch off and leaving the other
    // section as it was.
    SavePreferences(config, off);
    TBorvikConfigFile after("config.ini");
    EXPECT_FALSE(StartupPasswordSwitchedOn(after));
    EXPECT_EQ(after.GetString("Preferences", "TimerHash", ""), off.TimerHash);
    EXPECT_EQ(after.GetString("Main", "DataPath", ""), "/data/default/");
}
