/*
 * Tests TBorvikConfigFile and the lookup of its place. The file goes under XDG_CONFIG_HOME, else
 * under HOME/.config, in a directory named after the executable; when both variables are unset or
 * empty there is no place at all. Further tests cover integer reads that fall back on the default,
 * and writes, single or batched, that produce INI text. Each ScopedEnv holds for its block, so
 * nested blocks try the variables one at a time.
 */
#include <fstream>
#include "platform/FileUtils.h"
#include "store/ConfigFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace borvik;
using borvik::test::ReadTextFile;
using borvik::test::ScopedEnv;
using borvik::test::TempDir;

TEST(ConfigFile, LiesInTheConfigurationHomeUnderTheExecutablesName)
{
    TempDir dir;
    // The test binary is store_tests, so that name becomes the settings subdirectory.
    EXPECT_EQ(ApplicationName(), "store_tests");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir.Path() + "xdg").c_str());
        EXPECT_EQ(TBorvikConfigFile("config.ini").FileName(), dir.Path() + "xdg/store_tests/config.ini");
    }
    // With XDG_CONFIG_HOME unset, HOME followed by .config/ is used instead.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", (dir.Path() + "home").c_str());
    TBorvikConfigFile config("config.ini");
    EXPECT_EQ(config.FileName(), dir.Path() + "home/.config/store_tests/config.ini");
    // The directory is made at once, the file only by the first write.
    EXPECT_TRUE(borvik::DirectoryExists(dir.Path() + "home/.config/store_tests"));
    // The constructor has made the directory, but the file cannot be opened until SetValue writes
    // it.
    EXPECT_FALSE(std::ifstream(config.FileName()).good());
    config.SetValue("MainWindow", "Top", 30);
    // The write gives a section header and one key=value line, with the integer as decimal text.
    EXPECT_EQ(ReadTextFile(config.FileName()), "[MainWindow]\nTop=30\n");
}

// Without XDG_CONFIG_HOME and HOME (unset or empty alike) there is no place
// for the settings: never the root of the file system, nor the directory the
// program was started in.
TEST(ConfigFile, WithoutAConfigurationHomeThereIsNoPlaceForTheSettings)
{
    TempDir dir;
    // The loop runs once with both variables unset (nullptr) and once with them set to the empty
    // string; both must count as absent.
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", empty);
        ScopedEnv home("HOME", empty);
        EXPECT_FALSE(ConfigurationHome().has_value());
        // ConfigurationDirectory throws instead of choosing a fallback; ADD_FAILURE records a
        // missing throw without leaving the loop.
        try {
            (void)ConfigurationDirectory();
            ADD_FAILURE() << "a configuration directory without a home";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(std::string(failure.what()), NoConfigurationHomeMessage());
        }
        {
            ScopedEnv onlyXdg("XDG_CONFIG_HOME", (dir.Path() + "xdg").c_str());
            // Either variable alone is enough, and the home comes back with a trailing slash.
            EXPECT_EQ(ConfigurationHome().value_or(""), dir.Path() + "xdg/");
        }
        ScopedEnv onlyHome("HOME", (dir.Path() + "home").c_str());
        EXPECT_EQ(ConfigurationHome().value_or(""), dir.Path() + "home/.config/");
    }
    EXPECT_NE(NoConfigurationHomeMessage().find("HOME"), std::string::npos);
}

TEST(ConfigFile, IntegersFallBackToTheDefaultWhenUnreadable)
{
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
    TBorvikConfigFile config("config.ini");
    // The string overloads store text that the integer reader must then parse or refuse.
    config.SetValue("FileList", "Column0", "abc");
    config.SetValue("FileList", "Column1", "");
    config.SetValue("FileList", "Column2", -20);
    config.SetValue("FileList", "Column3", "99999999999");
    EXPECT_EQ(config.GetInteger("FileList", "Column0", 5), 5);
    EXPECT_EQ(config.GetInteger("FileList", "Column1", 5), 5);
    // Section and key match regardless of letter case, and a negative number parses.
    EXPECT_EQ(config.GetInteger("filelist", "column2", 5), -20);
    // 99999999999 is too large and gives the default, like text.
    EXPECT_EQ(config.GetInteger("FileList", "Column3", 5), 5);
    EXPECT_EQ(config.GetInteger("FileList", "Column4", 5), 5);
    // GetString treats an empty entry as a stored value and returns it, while GetInteger treats
    // the same entry as unreadable.
    EXPECT_EQ(config.GetString("FileList", "Column1", "dflt"), "");
    EXPECT_EQ(config.GetString("Main", "DBName", "default"), "default");
}

TEST(ConfigFile, ADirectoryThatCannotBeMadeFailsOnlyAtTheFirstWrite)
{
    TempDir dir;
    // A plain file at the XDG path makes the settings directory impossible to create.
    test::WriteTextFile(dir.Path() + "blocker", "a file where the directory should be");
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir.Path() + "blocker").c_str());
    TBorvikConfigFile config("config.ini");
    // Construction and reads go on despite the missing directory; the failure waits for a write.
    EXPECT_EQ(config.GetString("Main", "DataPath", ""), "");
    EXPECT_THROW(config.SetValue("Main", "DataPath", "/x/"), std::exception);
    // The value stays in memory although writing it threw, so later reads see it.
    EXPECT_EQ(config.GetString("Main", "DataPath", ""), "/x/");
}

TEST(ConfigFile, SeveralValuesGoIntoOneWrite)
{
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
    TBorvikConfigFile config("config.ini");
    // Both values go out in one write, in the given order, under a single section header.
    config.SetValues({{"Main", "DataPath", "/d/default/"}, {"Main", "DBName", "/d/default.db"}});
    EXPECT_EQ(ReadTextFile(config.FileName()), "[Main]\nDataPath=/d/default/\nDBName=/d/default.db\n");
    EXPECT_EQ(config.GetString("Main", "DBName", ""), "/d/default.db");
}
