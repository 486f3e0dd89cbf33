#pragma once

#include <QString>

#include <string>

namespace borvik {

// Where a file dialog opens: `directory` when it is an existing directory given
// in full, else the user's home. The program's working directory means nothing
// to a user who started it from the desktop.
[[nodiscard]] QString FileDialogStart(const std::string& directory);

}  // namespace borvik
