#pragma once

#include "platform/IniFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace borvik {

// The per-user settings file: <configuration home>/<executable name>/<File_Name>.
// Every value is written as text at once and read back as text or integer.
class TBorvikConfigFile {
public:
    // Computes FFileName, creates its directory (the outcome is ignored) and reads
    // the file when it exists; a missing file is not created until the first write.
    explicit TBorvikConfigFile(const std::string& File_Name);

    // Raises StreamError when the file cannot be written; the value stays set for the run.
    void SetValue(const std::string& Section, const std::string& Key, const std::string& Value);
    void SetValue(const std::string& Section, const std::string& Key, std::int32_t Value);
    void SetValue(const std::string& Section, const std::string& Key, const char* Value)
    {
        SetValue(Section, Key, std::string(Value));
    }

    // Several values in one write of the file, so that a kill at any moment leaves
    // either all of them on disk or none: for values that mean nothing without
    // each other. Raises as SetValue does; the values stay set for the run.
    void SetValues(const std::vector<IniValue>& Values);

    // Whether a write of the file could be made now: a fresh file is made
    // beside it, as every write begins, and removed again; the file itself is
    // untouched. Raises StreamError with the system's reason when it cannot.
    // For a start that is to write the settings, before it asks anything.
    void CheckWritable() const;

    std::string GetString(const std::string& Section, const std::string& Key, const std::string& Default) const;
    // Default when missing, empty or not a decimal 32-bit integer.
    std::int32_t GetInteger(const std::string& Section, const std::string& Key, std::int32_t Default) const;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    std::unique_ptr<IniFile> FIniFile;
};

// $XDG_CONFIG_HOME, else $HOME/.config/, with a trailing "/"; nothing when
// neither variable is set (unset and empty alike).
[[nodiscard]] std::optional<std::string> ConfigurationHome();
// The configuration home, then the executable's name without extension, and
// "/". Raises std::runtime_error with NoConfigurationHomeMessage when there is
// no configuration home.
std::string ConfigurationDirectory();
// Makes the configuration directory with every missing parent. Raises
// StreamError "Unable to create directory \"<directory>\"" with the system's
// reason when it cannot be made; nothing when it is there.
void MakeConfigurationDirectory();
// What the user is told when there is no configuration home.
[[nodiscard]] std::string NoConfigurationHomeMessage();
// The running executable's file name without its extension.
std::string ApplicationName();

}  // namespace borvik
