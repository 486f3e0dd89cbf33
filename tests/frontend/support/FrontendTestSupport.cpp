/*
 * Registry and runner for the frontend suites, plus click helpers and an isolated start-up
 * environment. The registration macro adds suites from static initialisers to a function-local
 * list. RunSuites creates the single QApplication, optionally picks one suite by its first
 * argument, and passes the remaining arguments to QTest. StartUpEnvironment points HOME,
 * XDG_CONFIG_HOME and TEMP into its temporary directory, passes nullptr for TMP and TMPDIR, and
 * writes settings files as a configured first run leaves them.
 */
#include "tests/frontend/support/FrontendTestSupport.h"

#include "platform/FileUtils.h"
#include "platform/IniFile.h"
#include "store/ConfigFile.h"
#include "store/SharedState.h"
#include "store/StringCipher.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>

#include <cstring>
#include <map>
#include <stdexcept>

namespace borvik::test {

namespace {

std::vector<std::pair<std::string, SuiteFactory>>& Suites()
{
    // A function-local static exists before the first registration, whatever order the translation
    // units initialise in.
    static std::vector<std::pair<std::string, SuiteFactory>> suites;
    return suites;
}

}  // namespace

void RegisterSuite(const char* name, SuiteFactory factory)
{
    Suites().emplace_back(name, std::move(factory));
}

int RunSuites(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // A first argument not starting with '-' names a suite; for example "QtUserInterfaceTest -v2"
    // runs that suite alone and hands only "-v2" to QTest.
    std::string only = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
    std::vector<char*> qtestArgs {argv[0]};
    for (int i = only.empty() ? 1 : 2; i < argc; ++i)
        qtestArgs.push_back(argv[i]);
    int failed = 0;
    bool found = false;
    for (auto& [name, factory] : Suites()) {
        if (!only.empty() && name != only)
            continue;
        found = true;
        std::unique_ptr<QObject> suite = factory();
        // qExec returns the number of failed tests, which is summed across suites.
        failed += QTest::qExec(suite.get(), static_cast<int>(qtestArgs.size()), qtestArgs.data());
    }
    // Also reached with no filter when no suite is registered, so an empty run reports failure.
    if (!found) {
        std::fprintf(stderr, "No test class named %s\n", only.c_str());
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

void ClickButton(QWidget& dialog, const char* objectName)
{
    auto* button = dialog.findChild<QAbstractButton*>(objectName);
    // A missing button throws instead of letting the test go on unanswered.
    if (!button)
        throw std::logic_error(std::string("no button ") + objectName);
    button->click();
}

void ClickBox(QCheckBox* box)
{
    // Clicks half a height in from the top-left corner, on the indicator; a box 20 pixels high is
    // clicked at (10, 10).
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// dir_ is declared first, so its path exists for the environment values; the configuration
// directory is made later by SetSetting.
StartUpEnvironment::StartUpEnvironment()
    : home_("HOME", (dir_.Path() + "home").c_str()),
      config_("XDG_CONFIG_HOME", (dir_.Path() + "config").c_str()),
      temp_("TEMP", (dir_.Path() + "tmp").c_str()),
      tmp_("TMP", nullptr),
      tmpdir_("TMPDIR", nullptr)
{
    (void)ForceDirectories(dir_.Path() + "home");
    (void)ForceDirectories(dir_.Path() + "tmp");
    NextRun();
}

StartUpEnvironment::~StartUpEnvironment()
{
    // Drops the interface before resetting the shared state, in the same order NextRun uses.
    ui_.reset();
    ResetSharedState();
}

void StartUpEnvironment::NextRun()
{
    ui_.reset();
    // The old interface is gone before the reset, and the new one is installed after it.
    ResetSharedState();
    ui_ = std::make_unique<ScriptedUserInterface>();
}

std::string StartUpEnvironment::ConfigFile() const
{
    return ConfigurationDirectory() + "config.ini";
}

bool StartUpEnvironment::ConfigExists() const
{
    return FileExists(ConfigFile());
}

std::optional<std::string> StartUpEnvironment::Setting(const std::string& section, const std::string& key) const
{
    IniFile file(ConfigFile());
    return file.ReadValue(section, key);
}

void StartUpEnvironment::WriteConfiguredCabinet(const std::string& location, const std::string& passwordSwitch,
                                                const std::string& storedPassword)
{
    SetSetting("Main", "DataPath", location + "default/");
    SetSetting("Main", "DBName", location + "default.db");
    // The database file that first run made; empty, the start makes its tables.
    (void)ForceDirectories(location);
    // An existing database is kept; otherwise an empty file is written for the start to fill.
    if (!PathExists(location + "default.db"))
        WriteTextFile(location + "default.db", "");
    // The password switch is stored encrypted, and TimerHash is written only when storedPassword
    // is not empty.
    SetSetting("Preferences", "TimerDelay", EncryptString(passwordSwitch));
    if (!storedPassword.empty())
        SetSetting("Preferences", "TimerHash", EncryptString(storedPassword));
}

void StartUpEnvironment::SetSetting(const std::string& section, const std::string& key, const std::string& value)
{
    (void)ForceDirectories(ConfigurationDirectory());
    IniFile file(ConfigFile());
    file.WriteString(section, key, value);
}

}  // namespace borvik::test
