#pragma once

#include <string>

namespace borvik {

// The document names that files added several at a time are given. The two
// ways of adding several files name them differently: x.pdf.bak.pdf becomes
// "x.pdf.bak" when chosen in the file dialog and "x.bak.pdf" when dropped.

// Chosen through the add-several action: the file name up to its last "."
// (the whole name when it has none; empty when its only "." comes first).
[[nodiscard]] std::string NameWithoutLastExtension(const std::string& Path);

// Dropped onto the window: the extension is the file name from its last "."
// on, and its first occurrence in the file name (letter case counts) is cut
// out. A name without a "." stays whole.
[[nodiscard]] std::string NameWithoutFirstExtensionMatch(const std::string& Path);

}  // namespace borvik
