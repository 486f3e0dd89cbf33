/*
 * Exercises IniFile, which reads sections and keys from a text file and writes each change
 * straight back to it. The tests build files in a temporary directory, then drive ReadString,
 * WriteString and WriteStrings. Afterwards they compare the file's exact text, which pins down
 * where new keys and sections go, the blank line before an appended section, and which stray lines
 * a rewrite drops. The last two tests make storing fail and expect StreamError, with the value
 * still readable from memory.
 */
#include <fstream>
#include <vector>
#include "platform/IniFile.h"
#include "platform/Stream.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace borvik;
using borvik::test::ReadTextFile;
using borvik::test::WriteTextFile;

TEST(IniFile, MissingFileStartsEmptyAndIsNotCreatedUntilTheFirstWrite)
{
    test::TempDir dir;
    IniFile ini(dir / "config.ini");
    EXPECT_EQ(ini.ReadString("Main", "DataPath", "dflt"), "dflt");
    // Reading alone must not create the file; only the write below does.
    EXPECT_FALSE(std::ifstream(dir / "config.ini").good());
    ini.WriteString("MainWindow", "Top", "30");
    EXPECT_EQ(ReadTextFile(dir / "config.ini"), "[MainWindow]\nTop=30\n");
}

TEST(IniFile, FindsSectionsAndKeysWithoutRegardToCaseAndAppendsNewOnes)
{
    test::TempDir dir;
    // The stray line before the first section and the one inside [Main] are gone after the writes
    // below, while the blank line before [Other] is kept.
    WriteTextFile(dir / "c.ini", "garbage line\n[Main]\nDataPath=/d/\nnot a key\n\n[Other]\nA=1\n");
    IniFile ini(dir / "c.ini");
    EXPECT_EQ(ini.ReadString("main", "datapath", ""), "/d/");
    // A new key is added at the end of the existing section and keeps the section's stored
    // spelling "Main"; the rewritten key below keeps its own spelling and place.
    ini.WriteString("MAIN", "DBName", "/d.db");
    ini.WriteString("main", "DATAPATH", "/e/");
    // An unknown section is appended at the end after a blank line.
    ini.WriteString("New", "K", "v");
    EXPECT_EQ(ReadTextFile(dir / "c.ini"), "[Main]\nDataPath=/e/\nDBName=/d.db\n\n[Other]\nA=1\n\n[New]\nK=v\n");
}

TEST(IniFile, OuterMatchingQuotesAreStrippedOnRead)
{
    test::TempDir dir;
    // Only a pair of the same quote at both ends is removed: a lone quote or mismatched quotes
    // stay as written, and an empty value comes back empty, not as the default.
    WriteTextFile(dir / "c.ini", "[S]\na=\"x y\"\nb='z'\nc=\"\nd=\"mixed'\ne=\n");
    IniFile ini(dir / "c.ini");
    EXPECT_EQ(ini.ReadString("S", "a", "-"), "x y");
    EXPECT_EQ(ini.ReadString("S", "b", "-"), "z");
    EXPECT_EQ(ini.ReadString("S", "c", "-"), "\"");
    EXPECT_EQ(ini.ReadString("S", "d", "-"), "\"mixed'");
    EXPECT_EQ(ini.ReadString("S", "e", "-"), "");
}

TEST(IniFile, AWriteThatCannotBeStoredRaisesAndKeepsTheValueInMemory)
{
    test::TempDir dir;
    IniFile ini(dir / "no/such/dir/config.ini");
    // The parent directories do not exist, so the file cannot be written.
    EXPECT_THROW(ini.WriteString("S", "k", "v"), StreamError);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
}

TEST(IniFile, SeveralValuesAreWrittenAllOrNone)
{
    test::TempDir dir;
    WriteTextFile(dir / "c.ini", "[FileList]\nColumn0=120\n");
    const std::vector<IniValue> values {
        {"Main", "DataPath", "/data/default/"}, {"Main", "DBName", "/data/default.db"}, {"Preferences", "TimerDelay", "x"}};
    {
        // Room for the file as it is and one more key, not for all three.
        test::FileSizeLimit fullDisk(ReadTextFile(dir / "c.ini").size() + 30);
        IniFile ini(dir / "c.ini");
        // The limit lets only part of the new text through, so WriteStrings must raise and leave
        // the file as it was, which is checked once the limit is lifted.
        EXPECT_THROW(ini.WriteStrings(values), StreamError);
        EXPECT_EQ(ini.ReadString("Preferences", "TimerDelay", ""), "x");
    }
    EXPECT_EQ(ReadTextFile(dir / "c.ini"), "[FileList]\nColumn0=120\n");

    IniFile ini(dir / "c.ini");
    // Without the limit the same values are stored together, each new section appended in the
    // order first seen.
    ini.WriteStrings(values);
    EXPECT_EQ(ReadTextFile(dir / "c.ini"), "[FileList]\nColumn0=120\n\n[Main]\nDataPath=/data/default/\n"
                                           "DBName=/data/default.db\n\n[Preferences]\nTimerDelay=x\n");
}
