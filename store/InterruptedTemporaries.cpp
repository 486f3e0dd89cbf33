#include "store/InterruptedTemporaries.h"

#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "store/CabinetPaths.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/SharedState.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace borvik {

namespace {

// File times come from a coarser clock than the one that marked the start;
// a file changed just after the start must not pass for an older one.
constexpr std::chrono::seconds kClockMargin {2};

using NameTest = std::function<bool(const std::string& name)>;

bool LeftBeforeThisRun(const struct stat& info)
{
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return changed + kClockMargin < Shared().RunStarted;
}

// Calls `each` with the name of every entry of the directory.
void ForEachEntry(const std::string& directory, const std::function<void(const std::string&)>& each)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            each(name);
    }
}

// Whether a WATCHLIST row names the file: such a file waits for its review,
// whatever its name looks like.
bool Watched(const std::string& path)
{
    return GetIntegerField(Shared().Connection,
                           "select count(*) from watchlist where file_name='" + SafeString(path) + "'") != 0;
}

void RemoveLeftovers(const std::string& directory, const NameTest& isLeftover)
{
    const std::string base = WithTrailingSlash(directory);
    ForEachEntry(base, [&](const std::string& name) {
        struct stat info {};
        if (!isLeftover(name) || ::lstat((base + name).c_str(), &info) != 0)
            return;
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && LeftBeforeThisRun(info) && !Watched(base + name))
            (void)DeleteFileIfExists(base + name);
    });
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetterOrDigit(char c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `text` is `prefix` followed by one or more characters that each pass `test`.
bool PrefixThen(const std::string& text, const std::string& prefix, bool (*test)(char))
{
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()), text.end(), test);
}

// Exactly the safe writer's name: the marker and the six letters or digits
// mkstemp puts in. A working copy of a document whose type holds the marker
// begins with "BORVIK-" and is never taken for one.
bool IsSafeWriterFile(const std::string& name)
{
    return name.size() == std::strlen(kSafeWriteMarker) + 6 &&
           PrefixThen(name, kSafeWriteMarker, IsAsciiLetterOrDigit);
}

// Exactly a storing temporary's name: its prefix, a number and ".tmp".
bool IsStoringTemporary(const std::string& name)
{
    static const std::string suffix = ".tmp";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    return PrefixThen(stem, kEncryptTempPrefix, IsAsciiDigit) || PrefixThen(stem, kCompressTempPrefix, IsAsciiDigit);
}

std::string SettingsDirectory()
{
    if (const auto& config = Shared().BorvikConfigFile) {
        const std::string& file = config->FileName();
        return file.substr(0, file.find_last_of('/') + 1);
    }
    return ConfigurationDirectory();
}

}  // namespace

void RemoveInterruptedTemporaries()
{
    RemoveLeftovers(SystemTempDir(), IsStoringTemporary);

    const std::string cabinet = Shared().FilesDir;
    if (!cabinet.empty()) {
        RemoveLeftovers(cabinet, IsSafeWriterFile);
        // Every folder directory and the watch directory.
        ForEachEntry(cabinet, [&](const std::string& name) {
            if (DirectoryExists(cabinet + name))
                RemoveLeftovers(cabinet + name, IsSafeWriterFile);
        });
    }
    RemoveLeftovers(SettingsDirectory(), IsSafeWriterFile);
}

}  // namespace borvik
