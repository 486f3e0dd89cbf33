#pragma once

#include <QString>

#include <memory>

namespace borvik::test {

// A window of another program on the same X display: a client of its own,
// with a connection of its own to the X server. It takes the keyboard when
// told to, as the window manager gives it to the window a user clicks, and
// keeps what is typed into it.
class OtherProgramWindow {
public:
    OtherProgramWindow();  // needs an X display
    ~OtherProgramWindow();
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    // Takes the keyboard, and answers once the X server says it has it.
    void TakeKeyboard();
    // Whether it has the keyboard now.
    [[nodiscard]] bool HasKeyboard();
    // Everything typed into it so far, as text. Call it on one thread only.
    [[nodiscard]] QString Typed();

private:
    struct Client;
    std::unique_ptr<Client> client_;
    QString typed_;
};

}  // namespace borvik::test
