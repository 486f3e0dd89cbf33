#pragma once

#include "platform/SafeFile.h"

#include <stdexcept>
#include <string>

namespace borvik {

// A stored file that begins as a container but cannot be read back whole: a
// wrong digest, cut short, a length that points outside it. Names the document.
class DamagedContainerError : public std::runtime_error {
public:
    DamagedContainerError(const std::string& documentName, const std::string& reason);
};

// Writes the plain content of a stored file (a document's body or a version
// file, in the form its row's flags name) to Target: decompressed first, then
// decrypted, on the way. Target is replaced only by the complete content, and
// for a container only once its digest is checked; on any failure it stays as
// it was. A file flagged compressed that does not begin as a container was
// stored before compression was chosen and is taken as it is.
// Raises DamagedContainerError for a container that cannot be read back, the
// write's own error ("Unable to create file ...", "Unable to write to file
// ...") when Target cannot be written, the cipher's errors, and "Unable to
// open file ..." when Source cannot be read.
void WritePlainContent(const std::string& Source, const std::string& Target, SafeWriteTarget Kind, bool Compressed,
                       bool Encrypted, const std::string& DocumentName);

}  // namespace borvik
