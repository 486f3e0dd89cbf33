#pragma once

#include "frontend/storeui/ProgressForm.h"
#include "frontend/storeui/QtUserInterface.h"
#include "store/SharedState.h"

#include <string>
#include <vector>

namespace borvik::test {

// The program's real windows for the store's questions and its progress
// window; the desktop is never asked to open anything, only told of it.
class RecordingWindows : public QtUserInterface {
public:
    bool OpenWithDesktop(const std::string& path) override
    {
        Opened.push_back(path);
        return true;
    }
    void HideProgress() override
    {
        ++Hiding;
        QtUserInterface::HideProgress();
        --Hiding;
    }
    std::vector<std::string> Opened;
    // Non-zero while the program itself hides the progress window.
    int Hiding = 0;
};

// Installs the real windows for as long as it lives, then the scripted ones again.
class RealWindows {
public:
    ~RealWindows() { Shared().UI = scripted_; }
    RecordingWindows& operator*() { return windows_; }
    RecordingWindows* operator->() { return &windows_; }

    // The progress window, made now and kept, as the program makes it once.
    QWidget& MakeProgressWindow()
    {
        windows_.ShowProgress("");
        windows_.HideProgress();
        return *windows_.ProgressForm();
    }

private:
    UserInterface* scripted_ = Shared().UI;
    RecordingWindows windows_;  // installs itself
};

}  // namespace borvik::test
