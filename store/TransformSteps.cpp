/*
 * Holds the helpers that the encrypt, compress and unpack steps share. A scope object brackets a
 * step with the progress window. Size and memory guards turn limits into errors naming the file.
 * Thin wrappers drive the document cipher and the container writer and reader, raising StreamError
 * or runtime_error for the caller to report.
 */
#include "store/TransformSteps.h"

#include "archive/zarchive.h"
#include "cipher/storedforms.h"
#include "platform/FileUtils.h"
#include "store/FileTransforms.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace borvik {

ProgressScope::ProgressScope(const std::string& what, std::int64_t max)
{
    InitializeProgresForm(what, max);
}

ProgressScope::~ProgressScope()
{
    // A destructor must not throw: a second exception during unwinding would terminate the
    // program.
    try {
        HideProgresForm();
        UI().SetBusyCursor(false);
    } catch (...) {
        // The step's own error matters more than a window that would not close.
    }
}

std::int64_t ProgressMaximum(const std::string& FileName)
{
    if (!FileExists(FileName))
        return 0;
    try {
        return static_cast<std::int64_t>(FileSize(FileName));
    } catch (const StreamError&) {
        return 0;  // the step itself reports the file
    }
}

std::uint64_t CheckedTransformSize(const std::string& FileName, std::uint64_t size)
{
    // Example: a size equal to kMaxTransformSize passes, while one byte more raises.
    if (size > kMaxTransformSize)
        throw StreamError("Unable to process file \"" + FileName +
                          "\": files of 4 GiB or more cannot be encrypted or compressed");
    return size;
}

void WithMemoryGuard(const std::string& FileName, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::bad_alloc&) {
        // Only bad_alloc is translated; every other exception from work passes through unchanged.
        throw StreamError("Not enough memory to process file \"" + FileName + "\"");
    }
}

void RequireDocumentKey(const std::string& Key)
{
    if (Key.empty())
        throw std::runtime_error("No document pass phrase is set; documents cannot be encrypted or decrypted");
}

void CipherStream(CipherDirection direction, const std::string& Key, Stream& in, std::uint64_t size, Stream& out)
{
    RequireDocumentKey(Key);
    const std::uint64_t done = direction == CipherDirection::Encrypt ? EncryptDocumentStream(Key, in, out, size)
                                                                     : DecryptDocumentStream(Key, in, out, size);
    // Fewer bytes than promised is treated as a read error, not as a shorter document.
    if (done != size)
        throw StreamError("Stream read error");
}

bool CompressInto(Stream& content, const std::string& EntryName, Stream& out)
{
    TZarWriteArchive writer;
    writer.SetStream(&out);
    // The cursor is set here but never restored; ProgressScope's destructor restores the arrow.
    UI().SetBusyCursor(true);
    UI().ProcessEvents();
    writer.InputFiles().AddStream(content, EntryName);
    return writer.CreateArchive();
}

void UnpackFirstEntry(Stream& container, Stream& content)
{
    // No container of ours is this large: its sizes would not fit the stored forms.
    if (container.Size() > kMaxTransformSize)
        throw StreamError("Stream read error");
    TZarReadArchive reader(container);
    reader.ExtractFileToStream(0, content);
}

bool ExtractFirstEntry(Stream& container, Stream& content)
{
    try {
        UnpackFirstEntry(container, content);
        return true;
    } catch (const std::exception&) {
        // Every reader failure becomes false, so callers cannot tell a foreign body from a damaged
        // container.
        return false;  // not a container, a damaged one, a digest that does not match, no memory
    }
}

bool BeginsAsContainer(Stream& body)
{
    // The buffer is zero-filled; a body shorter than the type reads fewer bytes and fails the
    // count check.
    std::uint8_t type[ZARFILETYPE.size()] {};
    body.Seek(0);
    const std::size_t got = body.ReadUpTo(type, sizeof type);
    // Rewinding again leaves the stream at its start whether or not it matched.
    body.Seek(0);
    return got == sizeof type && std::equal(ZARFILETYPE.begin(), ZARFILETYPE.end(), type);
}

}  // namespace borvik
