#pragma once

#include "tests/support/ScriptedUserInterface.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;

namespace borvik::test {

// Runs the test classes named on the command line (all of them without one).
using SuiteFactory = std::function<std::unique_ptr<QObject>()>;
void RegisterSuite(const char* name, SuiteFactory factory);
int RunSuites(int argc, char* argv[]);

// Registers a test class with the suite's main.
#define BORVIK_FRONTEND_SUITE(Class)                                                                      \
    static const bool Class##Registered = [] {                                                            \
        borvik::test::RegisterSuite(#Class, [] { return std::unique_ptr<QObject>(std::make_unique<Class>()); }); \
        return true;                                                                                      \
    }()

// Acts on the next modal window of kind W as soon as it is up: the way a test
// answers a real dialog that the code under test runs with exec().
template <typename W>
void WhenModal(std::function<void(W*)> act)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(window);
        }
    });
    poll->start();
}

// Acts on every modal window of kind W that comes up while it lives, and
// counts them; unlike WhenModal it ends with the test that made it, so a
// window that never came leaves nothing waiting for the next test.
template <typename W>
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(W*)> act)
    {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this, act] {
            if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
                ++count_;
                act(window);
            }
        });
        poll_.start(0);
    }
    int Count() const { return count_; }

private:
    QTimer poll_;
    int count_ = 0;
};

// For readable comparisons in QCOMPARE.
inline QString S(const std::string& text)
{
    return QString::fromStdString(text);
}
inline QString S(const std::optional<std::string>& text)
{
    return text ? QString::fromStdString(*text) : QString("<missing>");
}

// Clicks the button of a dialog by its object name.
void ClickButton(QWidget& dialog, const char* objectName);
// A click where the user would click a check box: on its square.
void ClickBox(QCheckBox* box);

// A home, configuration home, temporary directory and fresh run state for one
// start of the program, with the scripted user interface installed. Nothing
// touches the real user's files.
class StartUpEnvironment {
public:
    StartUpEnvironment();
    ~StartUpEnvironment();
    StartUpEnvironment(const StartUpEnvironment&) = delete;
    StartUpEnvironment& operator=(const StartUpEnvironment&) = delete;

    const TempDir& Dir() const { return dir_; }
    ScriptedUserInterface& Ui() { return *ui_; }
    // Throws the run's state away and installs a fresh scripted interface: the next start.
    void NextRun();

    // Where the program under test keeps its configuration file.
    std::string ConfigFile() const;
    bool ConfigExists() const;
    // A settings value read back from the file as it is on disk; nothing when missing.
    std::optional<std::string> Setting(const std::string& section, const std::string& key) const;
    // Writes a settings file for a cabinet at `location` as a completed first run
    // leaves it, and an empty database file there unless one exists.
    void WriteConfiguredCabinet(const std::string& location, const std::string& passwordSwitch,
                                const std::string& storedPassword = "");
    void SetSetting(const std::string& section, const std::string& key, const std::string& value);

private:
    TempDir dir_;
    ScopedEnv home_;
    ScopedEnv config_;
    ScopedEnv temp_;
    ScopedEnv tmp_;
    ScopedEnv tmpdir_;
    std::unique_ptr<ScriptedUserInterface> ui_;
};

}  // namespace borvik::test
