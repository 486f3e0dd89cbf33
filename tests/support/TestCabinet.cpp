/*
 * Sets up and tears down one test's cabinet around the shared state, which is reset on
 * construction, on destruction and by Disconnect.
 */
#include "tests/support/TestCabinet.h"

#include "platform/FileUtils.h"
#include "store/Database.h"

#include <stdexcept>

namespace borvik::test {

namespace {

// Runs before the members that read the state, so they install into the fresh one.
const std::string& FreshState(const TempDir& dir)
{
    ResetSharedState();
    return dir.Path();
}

}  // namespace

// Members are built in declaration order (dir_, home_, config_, ui_), so FreshState resets the
// state after the directory exists and before ui_ installs itself.
TestCabinet::TestCabinet()
    : home_("HOME", (FreshState(dir_) + "home").c_str()), config_("XDG_CONFIG_HOME", (dir_.Path() + "config").c_str())
{
    Shared().FilesDir = dir_.Path() + "default/";
    Shared().DBName = dir_.Path() + "default.db";
    (void)ForceDirectories(Shared().FilesDir);
    Shared().Connection.Open(Shared().DBName);
    if (!CheckDataTables(Shared().Connection, true))
        throw std::runtime_error("cannot make the test cabinet's tables");
}

TestCabinet::~TestCabinet()
{
    ResetSharedState();
}

void TestCabinet::Disconnect()
{
    // Copied out so the paths can be put back after ResetSharedState, together with the interface,
    // ready for Connect.
    const std::string filesDir = Shared().FilesDir;
    const std::string dbName = Shared().DBName;
    ResetSharedState();
    Shared().FilesDir = filesDir;
    Shared().DBName = dbName;
    Shared().UI = &ui_;
}

void TestCabinet::Connect()
{
    Shared().Connection.Open(Shared().DBName);
}

void TestCabinet::Exec(const std::string& sql)
{
    Shared().Connection.ExecuteDirect(sql);
}

}  // namespace borvik::test
