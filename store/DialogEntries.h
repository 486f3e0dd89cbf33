#pragma once

#include <string>
#include <utility>

// What the dialogs make of the user's entries.

namespace borvik {

// The text without the blanks and control characters at either end.
[[nodiscard]] std::string TrimEntry(const std::string& Text);

// The name and type a chosen file gives the document dialog.
struct DocumentFileData {
    std::string Name;  // the name box's new text
    std::string Type;  // the extension with its dot, or empty
};

// For the source path Path ("/" and "\" both separate directories): the type is the
// file name's last extension; the name box keeps CurrentName unless that is blank,
// and then takes the file name without its last extension.
[[nodiscard]] DocumentFileData FileDataFromPath(const std::string& Path, const std::string& CurrentName);

// Path split after its last "/" or "\": the directory part (with that separator) and the file name.
[[nodiscard]] std::pair<std::string, std::string> SplitSourcePath(const std::string& Path);

}  // namespace borvik
