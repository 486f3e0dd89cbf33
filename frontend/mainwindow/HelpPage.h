#pragma once

#include <string>

namespace borvik {

// The help page that ships inside the program, written out to a file of the
// user's own (in the cache directory) so that the desktop's browser can show
// it; answers its path. The file is replaced whole each time. Raises when it
// cannot be written.
[[nodiscard]] std::string WriteHelpPage();

}  // namespace borvik
