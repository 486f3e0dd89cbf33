#pragma once

#include "store/UserInterface.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace borvik::test {

// The user-interface seam for tests: every call is logged as one line, and every
// question takes the next scripted answer. A question nobody scripted raises, so
// a test notices an unexpected box instead of hanging.
class ScriptedUserInterface : public UserInterface {
public:
    ScriptedUserInterface();   // installs itself as the run's user interface
    ~ScriptedUserInterface() override;  // and uninstalls itself

    // The script.
    void AnswerConfirm(bool yes) { confirms_.push_back(yes); }
    void AnswerQuestion(Answer answer) { questions_.push_back(answer); }
    void AnswerPassword(std::optional<std::string> password) { passwords_.push_back(std::move(password)); }
    void AnswerDataLocation(std::optional<std::string> location) { locations_.push_back(std::move(location)); }
    void AnswerOpenWithDesktop(bool opened) { openResult_ = opened; }
    // Called with each line just after it is logged, while the store waits for
    // the call to return (an empty function stops it).
    void ObserveCalls(std::function<void(const std::string& line)> observer) { observer_ = std::move(observer); }

    // What happened, one line per call, e.g. "ShowError(Ooops!|text)".
    const std::vector<std::string>& Log() const { return log_; }
    // Only the lines that start with `call` (e.g. "ShowError").
    std::vector<std::string> Calls(const std::string& call) const;
    void ClearLog() { log_.clear(); }
    bool ScriptUsedUp() const;

    void ShowError(const std::string& title, const std::string& message) override;
    bool Confirm(const std::string& title, const std::string& message) override;
    Answer AskYesNoIgnore(const std::string& title, const std::string& message) override;
    void ShowNotice(const std::string& message) override;
    void ShowInformation(const std::string& title, const std::string& message) override;
    void ShowProgress(const std::string& what) override;
    void HideProgress() override;
    void ProcessEvents() override;
    void SetBusyCursor(bool busy) override;
    std::optional<std::string> AskPassword(const std::string& caption, const std::string& prompt) override;
    std::optional<std::string> AskDataLocation(const std::string& suggested) override;
    bool OpenWithDesktop(const std::string& pathOrAddress) override;

private:
    void Record(std::string line);

    std::vector<std::string> log_;
    std::function<void(const std::string&)> observer_;
    std::deque<bool> confirms_;
    std::deque<Answer> questions_;
    std::deque<std::optional<std::string>> passwords_;
    std::deque<std::optional<std::string>> locations_;
    bool openResult_ = true;
};

}  // namespace borvik::test
