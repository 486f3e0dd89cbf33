#include "tests/support/ScriptedUserInterface.h"

#include "store/SharedState.h"

#include <stdexcept>

namespace borvik::test {

namespace {

template <typename T>
T TakeNext(std::deque<T>& script, const std::string& what)
{
    if (script.empty())
        throw std::logic_error("The test scripted no answer for " + what);
    T next = std::move(script.front());
    script.pop_front();
    return next;
}

}  // namespace

ScriptedUserInterface::ScriptedUserInterface()
{
    Shared().UI = this;
}

ScriptedUserInterface::~ScriptedUserInterface()
{
    if (Shared().UI == this)
        Shared().UI = nullptr;
}

std::vector<std::string> ScriptedUserInterface::Calls(const std::string& call) const
{
    std::vector<std::string> found;
    for (const std::string& line : log_)
        if (line.rfind(call + "(", 0) == 0)
            found.push_back(line);
    return found;
}

bool ScriptedUserInterface::ScriptUsedUp() const
{
    return confirms_.empty() && questions_.empty() && passwords_.empty() && locations_.empty();
}

void ScriptedUserInterface::ShowError(const std::string& title, const std::string& message)
{
    log_.push_back("ShowError(" + title + "|" + message + ")");
}

bool ScriptedUserInterface::Confirm(const std::string& title, const std::string& message)
{
    log_.push_back("Confirm(" + title + "|" + message + ")");
    return TakeNext(confirms_, "Confirm(" + title + "|" + message + ")");
}

UserInterface::Answer ScriptedUserInterface::AskYesNoIgnore(const std::string& title, const std::string& message)
{
    log_.push_back("AskYesNoIgnore(" + title + "|" + message + ")");
    return TakeNext(questions_, "AskYesNoIgnore(" + title + "|" + message + ")");
}

void ScriptedUserInterface::ShowNotice(const std::string& message)
{
    log_.push_back("ShowNotice(" + message + ")");
}

void ScriptedUserInterface::ShowInformation(const std::string& title, const std::string& message)
{
    log_.push_back("ShowInformation(" + title + "|" + message + ")");
}

void ScriptedUserInterface::ShowProgress(const std::string& what)
{
    log_.push_back("ShowProgress(" + what + ")");
}

void ScriptedUserInterface::HideProgress()
{
    log_.push_back("HideProgress()");
}

void ScriptedUserInterface::ProcessEvents()
{
    log_.push_back("ProcessEvents()");
}

void ScriptedUserInterface::SetBusyCursor(bool busy)
{
    log_.push_back(busy ? "SetBusyCursor(busy)" : "SetBusyCursor(arrow)");
}

std::optional<std::string> ScriptedUserInterface::AskPassword(const std::string& caption, const std::string& prompt)
{
    log_.push_back("AskPassword(" + caption + "|" + prompt + ")");
    return TakeNext(passwords_, "AskPassword");
}

std::optional<std::string> ScriptedUserInterface::AskDataLocation(const std::string& suggested)
{
    log_.push_back("AskDataLocation(" + suggested + ")");
    return TakeNext(locations_, "AskDataLocation");
}

bool ScriptedUserInterface::OpenWithDesktop(const std::string& pathOrAddress)
{
    log_.push_back("OpenWithDesktop(" + pathOrAddress + ")");
    return openResult_;
}

}  // namespace borvik::test
