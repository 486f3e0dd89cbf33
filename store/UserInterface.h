#pragma once

#include <optional>
#include <string>

namespace borvik {

// Everything the store asks of the user goes through this seam: the desktop
// program implements it with real windows, tests with a scripted fake.
class UserInterface {
public:
    enum class Answer { Yes, No, Ignore };

    virtual ~UserInterface() = default;

    // Error box: caption, text, error icon, one OK button.
    virtual void ShowError(const std::string& title, const std::string& message) = 0;
    // Question with Yes and No; true only for Yes.
    virtual bool Confirm(const std::string& title, const std::string& message) = 0;
    // Question with Yes, No and Ignore; closing the box counts as Ignore, which changes nothing.
    virtual Answer AskYesNoIgnore(const std::string& title, const std::string& message) = 0;
    // Plain notice: one OK button, no caption of the program's own.
    virtual void ShowNotice(const std::string& message) = 0;
    // Information box: caption, text, information icon, one OK button.
    virtual void ShowInformation(const std::string& title, const std::string& message) = 0;

    // The "please wait" window; not modal, the caller goes on at once.
    virtual void ShowProgress(const std::string& what) = 0;
    virtual void HideProgress() = 0;
    // Lets waiting events run once (the window gets drawn, the timer may tick).
    virtual void ProcessEvents() = 0;
    // The hourglass while a long operation runs; false restores the arrow.
    virtual void SetBusyCursor(bool busy) = 0;

    // The password box; nothing when the user cancels.
    virtual std::optional<std::string> AskPassword(const std::string& caption, const std::string& prompt) = 0;
    // The first-run data-location dialog, offering `suggested`; nothing when the user quits it.
    virtual std::optional<std::string> AskDataLocation(const std::string& suggested) = 0;
    // Hands a file or web address to the desktop's default application.
    [[nodiscard]] virtual bool OpenWithDesktop(const std::string& pathOrAddress) = 0;
};

}  // namespace borvik
