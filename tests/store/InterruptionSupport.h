#pragma once

// Cutting an operation off between two of its steps, the way a kill would,
// and reading the cabinet back afterwards.

#include "tests/store/StoreTestSupport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace borvik::test {

// The points where an operation can be cut off: after each step it announces,
// and at each call it makes to the user interface (inside storing, while its
// temporaries and the safe writer's fresh file exist). Runs `operation` in a
// child process that ends on the spot at point number `stop` (from 1), so
// that none of the operation's own clean-up runs, as after a kill; the
// database is closed meanwhile and open again afterwards. Answers the point's
// name, or nothing when the operation finished before reaching it.
std::optional<std::string> RunUntilStopPoint(DocumentCabinet& cab, int stop, const std::function<void()>& operation);

// The next start of the program, a while later: its clean-up runs.
void NextStart();

// The leftovers of cut-off writes: storing temporaries in the temporary
// directory and the safe writer's fresh files in the cabinet.
std::vector<std::string> Temporaries(DocumentCabinet& cab);

// Fails the test unless every DOCUMENT row that is not a link names a body,
// and every DOCUMENT_HISTORY row a version file, that holds one of `contents`
// in the form the row's flags give (read by the independent readers), and
// every other file in the folder directories is named like a body or a version
// (a stray no row names, which the next write of that name replaces). Run it
// after NextStart: the leftovers of cut-off writes count as strange files.
void ExpectEveryRowNamesACompleteFile(DocumentCabinet& cab, const std::vector<std::string>& contents,
                                      const std::string& what);

// Which of `contents` the stored file holds in the form the flags give; nothing
// when it holds none of them whole.
std::optional<std::string> StoredContent(const std::string& path, bool encrypted, bool compressed,
                                         const std::vector<std::string>& contents);

}  // namespace borvik::test
