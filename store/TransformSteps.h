#pragma once

// The steps the in-place transforms, the storing of a body and the making of
// a working copy share.

#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <string>

namespace borvik {

// Shows the progress window with its text and maximum; hides it and sets the
// arrow cursor however the step ends.
class ProgressScope {
public:
    ProgressScope(const std::string& what, std::int64_t max);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

// The file's size for the progress window; 0 when it cannot be read.
[[nodiscard]] std::int64_t ProgressMaximum(const std::string& FileName);

// The size, refused with a clear error from 4 GiB on.
[[nodiscard]] std::uint64_t CheckedTransformSize(const std::string& FileName, std::uint64_t size);

// Runs `work`, turning an allocation failure into a clear error naming the file.
void WithMemoryGuard(const std::string& FileName, const std::function<void()>& work);

enum class CipherDirection { Encrypt, Decrypt };

// Raises a clear error when no document pass phrase is set: a document must
// never be stored under the digest of an empty phrase.
void RequireDocumentKey(const std::string& Key);

// Encrypts or decrypts the `size` bytes of `in` from its position into `out`
// under Key, with a fresh cipher; raises when fewer bytes could be read.
void CipherStream(CipherDirection direction, const std::string& Key, Stream& in, std::uint64_t size, Stream& out);

// Sets the hourglass, lets waiting events run once, and builds the container
// holding `content` (from its start) as its one entry, named after
// EntryName, in `out` from its start. Answers what the writer answers.
[[nodiscard]] bool CompressInto(Stream& content, const std::string& EntryName, Stream& out);

// Writes the content of the container's first entry to `content`, checking
// its digest once all of it is written; raises whatever stops it (the
// reader's errors for a damaged container, the content's own write errors).
void UnpackFirstEntry(Stream& container, Stream& content);

// The same, answering false, whatever the reason, when there is no content to
// be had (the content then holds nothing of use).
[[nodiscard]] bool ExtractFirstEntry(Stream& container, Stream& content);

// Whether the stream begins with the container's file type ("ZAR" and a zero
// byte). A body that does not was stored before compression was chosen and is
// taken as it is; one that does is a container, whole or damaged. Reads from
// the start and leaves the position there.
[[nodiscard]] bool BeginsAsContainer(Stream& body);

}  // namespace borvik
