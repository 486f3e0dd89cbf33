/*
 * Locates and wraps the program's settings. The configuration home is XDG_CONFIG_HOME, else HOME
 * plus ".config/", and the program's directory under it is named after the running executable.
 * TBorvikConfigFile opens an IniFile there and forwards reads and writes to it, reading integers
 * strictly. ConfigurationDirectory throws when neither variable is set, so the constructor and
 * both directory functions can raise.
 */
#include "store/ConfigFile.h"

#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "platform/Stream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace borvik {

std::string ApplicationName()
{
    std::vector<char> target(PATH_MAX + 1, '\0');
    // readlink adds no terminator and stops at PATH_MAX, so only the length it answers is used. A
    // failure or empty result gives "Borvik".
    ssize_t length = ::readlink("/proc/self/exe", target.data(), PATH_MAX);
    std::string name = length > 0 ? FileNameOf(std::string(target.data(), static_cast<std::size_t>(length))) : "Borvik";
    auto dot = name.find_last_of('.');
    // The last dot and what follows it are dropped unless the dot starts the name, so ".borvik"
    // stays whole and "borvik.bin" becomes "borvik".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::optional<std::string> ConfigurationHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An empty variable counts as unset, so an empty XDG_CONFIG_HOME falls through to HOME.
    if (xdg && *xdg)
        return WithTrailingSlash(xdg);
    const char* home = std::getenv("HOME");
    if (home && *home)
        return WithTrailingSlash(home) + ".config/";
    return std::nullopt;
}

std::string NoConfigurationHomeMessage()
{
    return "Borvik cannot tell where to keep its settings: neither HOME nor XDG_CONFIG_HOME is set. Set HOME to "
           "your home directory and start Borvik again.";
}

std::string ConfigurationDirectory()
{
    // Never the root of the file system, nor the directory the program was started in.
    const std::optional<std::string> home = ConfigurationHome();
    if (!home)
        throw std::runtime_error(NoConfigurationHomeMessage());
    return *home + ApplicationName() + "/";
}

void MakeConfigurationDirectory()
{
    std::string directory = ConfigurationDirectory();
    // ConfigurationDirectory always ends in "/", so this removes exactly that character.
    directory.pop_back();  // without its trailing "/"
    std::error_code failure;
    std::filesystem::create_directories(directory, failure);
    // The directory's presence is checked as well. When no error code came back but no directory
    // is there, ENOTDIR is reported.
    if (failure || !DirectoryExists(directory))
        throw StreamError("Unable to create directory \"" + directory + "\"", failure ? failure.value() : ENOTDIR);
}

TBorvikConfigFile::TBorvikConfigFile(const std::string& File_Name)
    : FFileName(ConfigurationDirectory() + File_Name)
{
    (void)ForceDirectories(ConfigurationDirectory());
    FIniFile = std::make_unique<IniFile>(FFileName);
}

void TBorvikConfigFile::SetValue(const std::string& Section, const std::string& Key, const std::string& Value)
{
    FIniFile->WriteString(Section, Key, Value);
}

void TBorvikConfigFile::SetValue(const std::string& Section, const std::string& Key, std::int32_t Value)
{
    FIniFile->WriteString(Section, Key, std::to_string(Value));
}

void TBorvikConfigFile::SetValues(const std::vector<IniValue>& Values)
{
    FIniFile->WriteStrings(Values);
}

// The check is the writer's construction on the settings path itself; the settings are not
// written.
void TBorvikConfigFile::CheckWritable() const
{
    SafeFileWriter probe(FFileName);  // never committed: its fresh file goes with it
}

std::string TBorvikConfigFile::GetString(const std::string& Section, const std::string& Key,
                                         const std::string& Default) const
{
    return FIniFile->ReadString(Section, Key, Default);
}

std::int32_t TBorvikConfigFile::GetInteger(const std::string& Section, const std::string& Key,
                                           std::int32_t Default) const
{
    std::string text = FIniFile->ReadString(Section, Key, "");
    // A missing key and an empty value both give Default.
    if (text.empty())
        return Default;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading whitespace and takes a sign. Trailing text, an errno it sets, or a
    // value outside 32 bits gives Default: "12" reads 12, while "12x" and "3000000000" give
    // Default.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return Default;
    return static_cast<std::int32_t>(value);
}

}  // namespace borvik
