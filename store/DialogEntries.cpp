/*
 * Turns the user's dialog entries into the values the dialogs store: trimmed text and a document's
 * name and type taken from a chosen path.
 */
#include "store/DialogEntries.h"

namespace borvik {

namespace {

bool IsBlank(char c)
{
    // Bytes up to space count, including tabs and newlines; UTF-8 bytes, being above 127, never
    // count.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::string TrimEntry(const std::string& Text)
{
    std::size_t first = 0;
    std::size_t last = Text.size();
    while (first < last && IsBlank(Text[first]))
        ++first;
    // An all-blank text leaves first equal to last and gives "".
    while (last > first && IsBlank(Text[last - 1]))
        --last;
    return Text.substr(first, last - first);
}

std::pair<std::string, std::string> SplitSourcePath(const std::string& Path)
{
    const std::size_t separator = Path.find_last_of("/\\");
    if (separator == std::string::npos)
        return {"", Path};
    // A path ending in a separator gives an empty file name.
    return {Path.substr(0, separator + 1), Path.substr(separator + 1)};
}

DocumentFileData FileDataFromPath(const std::string& Path, const std::string& CurrentName)
{
    const std::string file = SplitSourcePath(Path).second;
    const std::size_t dot = file.find_last_of('.');
    DocumentFileData data;
    data.Name = CurrentName;
    if (TrimEntry(CurrentName).empty())
        data.Name = dot == std::string::npos ? file : file.substr(0, dot);
    data.Type = dot == std::string::npos ? "" : file.substr(dot);
    return data;
}

}  // namespace borvik
