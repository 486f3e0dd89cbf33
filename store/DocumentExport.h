#pragma once

#include <string>

namespace borvik {

// Writes the plain content of a stored file (a document's body or one of its
// version files, stored compressed and encrypted as its row's flags say) to
// Target, a place the user chose: restoring a document to its original path
// or saving a copy under a chosen name.
//
// The stored transforms are undone on a private copy in the watch directory
// (decompressed first, then decrypted; a body that turns out not to be a
// container is taken as it is). Target is replaced only by the complete
// result: a link there is written through, a new file gets the user's usual
// permissions, and on any failure Target stays as it was. Errors raise, with
// the copy's texts ("Unable to open file ..." for a missing stored file) or
// the cipher's.
void WriteStoredFileOut(const std::string& Source, const std::string& Target, bool Compressed, bool Encrypted);

}  // namespace borvik
