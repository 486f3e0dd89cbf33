#pragma once

#include "store/UserInterface.h"

#include <memory>

namespace borvik {

class TProgressForm;

// The store's user-interface seam with real Qt windows. Install one for the run
// (it installs itself and uninstalls itself when destroyed).
class QtUserInterface : public UserInterface {
public:
    QtUserInterface();
    ~QtUserInterface() override;
    QtUserInterface(const QtUserInterface&) = delete;
    QtUserInterface& operator=(const QtUserInterface&) = delete;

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
    [[nodiscard]] bool OpenWithDesktop(const std::string& pathOrAddress) override;

    // The progress window: absent until the first ShowProgress, then kept for the run.
    TProgressForm* ProgressForm() const { return progressForm_.get(); }

private:
    std::unique_ptr<TProgressForm> progressForm_;
    int busyCount_ = 0;
};

}  // namespace borvik
