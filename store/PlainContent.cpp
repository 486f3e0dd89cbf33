#include "store/PlainContent.h"

#include "cipher/storedforms.h"
#include "platform/FileUtils.h"
#include "platform/Stream.h"
#include "store/SharedState.h"
#include "store/TransformSteps.h"
#include "store/TransformStreams.h"
#include "store/UserInterface.h"

#include <memory>
#include <new>

namespace borvik {

namespace {

// Writes the first entry of the container `body` to `target`, decrypted on the
// way when `decrypt`, and answers its length. A failed write is raised as it
// is; any other failure means the container is damaged.
std::uint64_t UnpackInto(Stream& body, const std::string& target, SafeWriteTarget kind, bool decrypt,
                         const std::string& documentName)
{
    ReplacementStream out(target, kind);
    std::unique_ptr<DocumentCipherWriter> plain;
    if (decrypt)
        plain = std::make_unique<DocumentCipherWriter>(ENCRYPTION_KEY, DocumentCipherWriter::Direction::Decrypt, out);
    try {
        UnpackFirstEntry(body, plain ? static_cast<Stream&>(*plain) : out);
    } catch (const std::bad_alloc&) {
        throw;  // reported as the shortage it is
    } catch (const std::exception& e) {
        if (out.WriteFailed())
            throw;
        throw DamagedContainerError(documentName, e.what());
    }
    if (plain)
        plain->Finish();
    out.Commit();
    return out.Size();
}

}  // namespace

DamagedContainerError::DamagedContainerError(const std::string& documentName, const std::string& reason)
    : std::runtime_error("The stored copy of document \"" + documentName + "\" is damaged and cannot be read (" +
                         reason + "). Nothing was written.")
{
}

void WritePlainContent(const std::string& Source, const std::string& Target, SafeWriteTarget Kind, bool Compressed,
                       bool Encrypted, const std::string& DocumentName)
{
    if (!Encrypted && !Compressed) {
        CopyFileTo(Source, Target, Kind);
        return;
    }
    if (Encrypted)
        RequireDocumentKey(ENCRYPTION_KEY);
    FileStream body(Source, FileStream::Mode::OpenRead);
    bool unpacked = false;
    std::uint64_t size = body.Size();  // of what is decrypted
    if (Compressed) {
        ProgressScope progress("Please wait, decompressing file...", static_cast<std::int64_t>(body.Size()));
        UI().SetBusyCursor(true);
        if (BeginsAsContainer(body)) {
            WithMemoryGuard(Target, [&] { size = UnpackInto(body, Target, Kind, Encrypted, DocumentName); });
            unpacked = true;
        }
    }
    if (Encrypted) {
        // When the container was unpacked its content was decrypted on the way.
        ProgressScope progress("Please wait, decrypting file...", static_cast<std::int64_t>(size));
        UI().SetBusyCursor(true);
        if (!unpacked) {
            WithMemoryGuard(Target, [&] {
                ReplacementStream out(Target, Kind);
                CipherStream(CipherDirection::Decrypt, ENCRYPTION_KEY, body, CheckedTransformSize(Target, size), out);
                out.Commit();
            });
        }
    } else if (!unpacked) {
        CopyFileTo(Source, Target, Kind);
    }
}

}  // namespace borvik
