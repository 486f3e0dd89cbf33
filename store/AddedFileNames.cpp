/*
 * Derives document names from the file-name part of a path, in the two ways used for chosen and
 * dropped files.
 */
#include "store/AddedFileNames.h"

#include "platform/FileUtils.h"

namespace borvik {

std::string NameWithoutLastExtension(const std::string& Path)
{
    const std::string name = FileNameOf(Path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string NameWithoutFirstExtensionMatch(const std::string& Path)
{
    std::string name = FileNameOf(Path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    const std::string extension = name.substr(dot);
    // The extension always occurs at least at the last dot, so find never misses. For
    // x.pdf.bak.pdf the extension ".pdf" is first found at 1, which leaves "x.bak.pdf".
    name.erase(name.find(extension), extension.size());
    return name;
}

}  // namespace borvik
