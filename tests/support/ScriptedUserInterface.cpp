/*
 * Each override builds one line from its call name and arguments joined by "|" and logs it through
 * Record; the asking ones then pop their answer from a per-kind queue. While it lives, the object
 * sits in the shared state's UI slot, so store code reaches it there.
 */
#include "tests/support/ScriptedUserInterface.h"

#include "store/SharedState.h"

#include <stdexcept>

namespace borvik::test {

namespace {

// Pops the oldest answer, so answers are used in the order they were added; an empty queue throws,
// with `what` naming the call.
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
    // Clears the slot only if it still points here, so an interface installed later is not unset
    // when this one goes away.
    if (Shared().UI == this)
        Shared().UI = nullptr;
}

void ScriptedUserInterface::Record(std::string line)
{
    // Logs before notifying, so an observer that reads Log() already sees this line.
    log_.push_back(line);
    if (observer_)
        observer_(line);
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
    Record("ShowError(" + title + "|" + message + ")");
}

bool ScriptedUserInterface::Confirm(const std::string& title, const std::string& message)
{
    Record("Confirm(" + title + "|" + message + ")");
    // The line is logged before the answer is taken, so when the script runs dry the log still
    // shows the unanswered question.
    return TakeNext(confirms_, "Confirm(" + title + "|" + message + ")");
}

UserInterface::Answer ScriptedUserInterface::AskYesNoIgnore(const std::string& title, const std::string& message)
{
    Record("AskYesNoIgnore(" + title + "|" + message + ")");
    return TakeNext(questions_, "AskYesNoIgnore(" + title + "|" + message + ")");
}

void ScriptedUserInterface::ShowNotice(const std::string& message)
{
    Record("ShowNotice(" + message + ")");
}

void ScriptedUserInterface::ShowInformation(const std::string& title, const std::string& message)
{
    Record("ShowInformation(" + title + "|" + message + ")");
}

void ScriptedUserInterface::ShowProgress(const std::string& what)
{
    Record("ShowProgress(" + what + ")");
}

void ScriptedUserInterface::HideProgress()
{
    Record("HideProgress()");
}

void ScriptedUserInterface::ProcessEvents()
{
    Record("ProcessEvents()");
}

void ScriptedUserInterface::SetBusyCursor(bool busy)
{
    Record(busy ? "SetBusyCursor(busy)" : "SetBusyCursor(arrow)");
}

std::optional<std::string> ScriptedUserInterface::AskPassword(const std::string& caption, const std::string& prompt)
{
    Record("AskPassword(" + caption + "|" + prompt + ")");
    return TakeNext(passwords_, "AskPassword");
}

std::optional<std::string> ScriptedUserInterface::AskDataLocation(const std::string& suggested)
{
    Record("AskDataLocation(" + suggested + ")");
    return TakeNext(locations_, "AskDataLocation");
}

bool ScriptedUserInterface::OpenWithDesktop(const std::string& pathOrAddress)
{
    Record("OpenWithDesktop(" + pathOrAddress + ")");
    // No queue here: the last AnswerOpenWithDesktop value, true by default, serves every call, and
    // ScriptUsedUp ignores it.
    return openResult_;
}

}  // namespace borvik::test
