#pragma once

#include "platform/FileState.h"

#include <string>

namespace borvik {

// "Delete Source File": deletes FileName, the source of a document whose body
// and row are now safe, only while it is still exactly the file that was
// stored, with the identity, size and times (`Stored`) that storing checked
// just before the body took its place. A source saved or replaced since then
// holds what the cabinet does not: it is kept, and the user is told which
// file it is and why it stayed. So is one that cannot be deleted (the reason
// is the system's), and one that a linked document of the cabinet points at,
// paths compared as real paths: that document would lose its only file.
// Answers whether the source is gone.
bool DeleteStoredSource(const std::string& FileName, const FileState& Stored);

}  // namespace borvik
