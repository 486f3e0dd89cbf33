#pragma once

#include <string>

namespace borvik {

// Writes the plain content of a stored file (a document's body or one of its
// version files, stored compressed and encrypted as its row's flags say) to
// Target, a place the user chose: restoring a document to its original path
// or saving a copy under a chosen name. DocumentName names the document in
// the error for a damaged container.
//
// The content goes straight to a fresh file beside Target (decompressed
// first, then decrypted; a body that is no container is taken as it is),
// which replaces Target only once it is complete and its digest checked: a
// link there is written through, a new file gets the user's usual
// permissions, and on any failure Target stays as it was. Errors raise, as
// WritePlainContent (PlainContent.h) says.
void WriteStoredFileOut(const std::string& Source, const std::string& Target, bool Compressed, bool Encrypted,
                        const std::string& DocumentName);

}  // namespace borvik
