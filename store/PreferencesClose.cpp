/*
 * Decides whether the preferences dialog may close and what it then writes to the Preferences
 * section. There, TimerDelay holds the start-up password switch and TimerHash the password's
 * stored form, both passed through EncryptString and DecryptString. The caller reads the stored
 * form, checks the entries with PreferencesCloseError, and only on an empty answer builds the
 * values with PreferencesToSave and writes them.
 */
#include "store/PreferencesClose.h"

#include "store/ConfigFile.h"
#include "store/DialogEntries.h"
#include "store/PasswordCheck.h"
#include "store/StringCipher.h"

namespace borvik {

const char* const kPasswordErrorCaption = "Password Error";
const char* const kNoPasswordSetMessage = "If you request a password, you should set some password...";
const char* const kPasswordsDifferMessage = "Passwords you entered do not match.";
const char* const kPasswordReminderNotice =
    "You have set the password. Please do not forget it otherwise you will not be able to login to Borvik!";

std::string TrimPassword(const std::string& typed)
{
    return TrimEntry(typed);
}

std::string StoredStartupPassword(const TBorvikConfigFile& config)
{
    return DecryptString(config.GetString("Preferences", "TimerHash", ""));
}

bool StartupPasswordSwitchedOn(const TBorvikConfigFile& config)
{
    return DecryptString(config.GetString("Preferences", "TimerDelay", "")) == kStartupPasswordOnMarker;
}

std::string PreferencesCloseError(const PreferencesEntry& entry, const std::string& stored)
{
    if (!entry.RequestPassword)
        return "";
    const std::string first = TrimPassword(entry.Password1);
    const std::string second = TrimPassword(entry.Password2);
    // With the box checked and the first entry empty, only an empty second entry plus a usable
    // stored password let the dialog close. An empty first entry with a filled second one gives
    // the no-password message, not the mismatch one.
    if (first.empty()) {
        if (second.empty() && HasUsableStartupPassword(stored))
            return "";
        return kNoPasswordSetMessage;
    }
    if (first != second)
        return kPasswordsDifferMessage;
    return "";
}

PreferencesValues PreferencesToSave(const PreferencesEntry& entry, const std::string& stored)
{
    std::string kept;
    const std::string typed = TrimPassword(entry.Password1);
    if (!typed.empty())
        kept = HashStartupPassword(typed);
    else if (IsHashedStartupPassword(stored) && HasUsableStartupPassword(stored))
        kept = stored;
    else if (HasUsableStartupPassword(stored))
        kept = HashStartupPassword(stored);  // written by an older version in the clear
    // Otherwise there is no password to keep: an empty or damaged value is dropped.

    PreferencesValues values;
    values.TimerDelay =
        EncryptString(entry.RequestPassword ? kStartupPasswordOnMarker : kStartupPasswordOffMarker);
    values.TimerHash = EncryptString(kept);
    return values;
}

void SavePreferences(TBorvikConfigFile& config, const PreferencesValues& values)
{
    config.SetValue("Preferences", "TimerHash", values.TimerHash);
    config.SetValue("Preferences", "TimerDelay", values.TimerDelay);
}

}  // namespace borvik
