#include "store/FileTransforms.h"

#include "platform/Stream.h"
#include "store/SharedState.h"
#include "store/TransformSteps.h"
#include "store/TransformStreams.h"
#include "store/UserInterface.h"

namespace borvik {

namespace {

// The result goes to a fresh file beside the original and replaces it only
// once it is complete, so a failure at any point leaves the file as it was.
bool CipherInPlace(CipherDirection direction, const std::string& Key, const std::string& FileName)
{
    RequireDocumentKey(Key);
    ProgressScope progress(direction == CipherDirection::Encrypt ? "Please wait, encrypting file..."
                                                                 : "Please wait, decrypting file...",
                           ProgressMaximum(FileName));
    UI().SetBusyCursor(true);
    WithMemoryGuard(FileName, [&] {
        FileStream in(FileName, FileStream::Mode::OpenRead);
        const std::uint64_t size = CheckedTransformSize(FileName, in.Size());
        ReplacementStream out(FileName);
        CipherStream(direction, Key, in, size, out);
        out.Commit();
    });
    return true;
}

}  // namespace

bool EncryptFile(const std::string& Key, const std::string& FileName)
{
    return CipherInPlace(CipherDirection::Encrypt, Key, FileName);
}

bool DecryptFile(const std::string& Key, const std::string& FileName)
{
    return CipherInPlace(CipherDirection::Decrypt, Key, FileName);
}

bool CompressFile(const std::string& FileName)
{
    ProgressScope progress("Please wait, compressing file...", ProgressMaximum(FileName));
    bool made = false;
    WithMemoryGuard(FileName, [&] {
        FileStream in(FileName, FileStream::Mode::OpenRead);
        (void)CheckedTransformSize(FileName, in.Size());
        ReplacementStream out(FileName);
        made = CompressInto(in, FileName, out);
        if (made)
            out.Commit();
    });
    return made;
}

bool DecompressFile(const std::string& FileName)
{
    ProgressScope progress("Please wait, decompressing file...", ProgressMaximum(FileName));
    UI().SetBusyCursor(true);
    try {
        // The content goes straight to a fresh file, which replaces the
        // container only once the whole entry has been checked.
        FileStream container(FileName, FileStream::Mode::OpenRead);
        ReplacementStream content(FileName);
        if (!ExtractFirstEntry(container, content))
            return false;
        content.Commit();
        return true;
    } catch (const std::exception&) {
        return false;  // any failure leaves the file as it was and is not reported
    }
}

}  // namespace borvik
