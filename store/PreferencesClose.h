#pragma once

#include <string>

namespace borvik {

class TBorvikConfigFile;

// The preferences dialog's boxes as the user leaves them.
struct PreferencesEntry {
    bool RequestPassword = false;  // "Request password on start up"
    std::string Password1;         // "Enter Password"
    std::string Password2;         // "Repeat Password"
};

// The two settings a close writes, both already enciphered.
struct PreferencesValues {
    std::string TimerDelay;  // the start-up password switch
    std::string TimerHash;   // the start-up password's stored form, or the empty text for none
};

extern const char* const kPasswordErrorCaption;    // "Password Error"
extern const char* const kNoPasswordSetMessage;     // the box is checked but no password is set
extern const char* const kPasswordsDifferMessage;   // the two entries differ
extern const char* const kPasswordReminderNotice;   // shown after every close with the box checked

// A typed password without its leading and trailing blanks (and control characters).
[[nodiscard]] std::string TrimPassword(const std::string& typed);

// The start-up password as the settings hold it, deciphered: the hashed form, a
// plain value of an older version, or empty.
[[nodiscard]] std::string StoredStartupPassword(const TBorvikConfigFile& config);
// Whether the settings ask for the start-up password.
[[nodiscard]] bool StartupPasswordSwitchedOn(const TBorvikConfigFile& config);

// Why the dialog may not close yet: the text of its error box, or the empty text
// when it may. Only a checked box is looked at; the entries are taken trimmed.
// The stored password cannot be shown, so the boxes open empty, and with both
// left empty the stored password stays, when there is one.
[[nodiscard]] std::string PreferencesCloseError(const PreferencesEntry& entry, const std::string& stored);

// What a close that may go ahead writes. A password typed into the first box
// becomes the new one (trimmed, hashed with a fresh salt); with that box empty the
// stored password stays, and a plain value of an older version is hashed now.
// Never the password itself.
[[nodiscard]] PreferencesValues PreferencesToSave(const PreferencesEntry& entry, const std::string& stored);

// Writes both values, the password first: should the second write fail, the switch
// keeps its old state rather than asking for a password that was not stored.
void SavePreferences(TBorvikConfigFile& config, const PreferencesValues& values);

}  // namespace borvik
