#pragma once

#include "platform/FileState.h"

#include <cstdint>
#include <functional>
#include <string>

namespace borvik {

// Stores FileName as the body of document FileID in folder Folder, encrypted
// first and compressed second as asked, and deletes FileName afterwards when
// DeleteSource, only while it is still the file that was stored
// (DeleteStoredSource). Answers the empty text, or the text of the error that
// stopped it; the previous body then stays as it was and no temporary is left.
[[nodiscard]] std::string CopyDocumentToFolder(std::int32_t Folder, std::int32_t FileID, const std::string& FileName,
                                               bool Encrypt, bool Compress, bool DeleteSource);

// CopyDocumentToFolder without deleting the source. A source that is not a
// regular file (a named pipe, a device, a directory, a socket) is refused
// before anything is written, and one that changed while it was read (its
// size, times or identity) never replaces the body. `beforeReplacing`, when
// given, runs just before the new body replaces whatever lies under its name;
// what it raises is the answer and leaves that file as it was. On success
// `StoredSource`, when given, holds the source's identity, size and times as
// they were checked, for DeleteStoredSource.
[[nodiscard]] std::string StoreDocumentBody(std::int32_t Folder, std::int32_t FileID, const std::string& FileName,
                                            bool Encrypt, bool Compress, const std::function<void()>& beforeReplacing,
                                            FileState* StoredSource = nullptr);

// Makes a working copy in the watch directory and answers its full path.
// Level 0: DocID is a document id. Otherwise DocID is a DOCUMENT_HISTORY id.
// The copy is recorded as made (RecordWorkingCopy), so that the clean-up knows
// it for the program's own once its document is gone. Errors reach the caller, and then no copy is made: a compressed body that
// begins as a container but cannot be read back raises DamagedContainerError
// (PlainContent.h); one that is no container is copied as it is.
[[nodiscard]] std::string GetTempFile(std::int32_t DocID, std::int32_t Level);

// Copies a file out of the cabinet (or anywhere) over TargetFile. Raises
// StreamError with "Unable to open file ", "Unable to create file " or
// "Unable to write to file " and the path between double quotes. A place the
// user chose is written by WriteStoredFileOut (DocumentExport.h) instead.
void ExtractFileFromCabinet(const std::string& SourceFile, const std::string& TargetFile);

}  // namespace borvik
