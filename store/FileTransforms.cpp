#include "store/FileTransforms.h"

#include "archive/zarchive.h"
#include "platform/SafeFile.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/TransformSteps.h"
#include "store/TransformStreams.h"
#include "store/UserInterface.h"

namespace borvik {

namespace {

bool CipherInPlace(CipherDirection direction, const std::string& Key, const std::string& FileName)
{
    RunCipherStep(direction, Key, FileName, [&](const std::vector<std::uint8_t>& result) {
        ReplaceFileContent(FileName, result.data(), result.size());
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
    // The container goes straight to a fresh file beside the original and
    // replaces it only once the writer has finished.
    ReplacementStream out(FileName);
    if (!RunCompressStep(FileName, out))
        return false;
    out.Commit();
    return true;
}

bool DecompressFile(const std::string& FileName)
{
    ProgressScope progress("Please wait, decompressing file...", FileName);
    UI().SetBusyCursor(true);
    bool done = false;
    try {
        WithMemoryGuard(FileName, [&] {
            FileStream container(FileName, FileStream::Mode::OpenRead);
            (void)CheckedTransformSize(FileName, container.Size());
            TZarReadArchive reader(container);
            ChunkedMemoryStream content(kMaxTransformSize);
            reader.ExtractFileToStream(0, content);
            SafeFileWriter writer(FileName);
            content.WriteTo(writer);
            writer.Commit();
        });
        done = true;
    } catch (const std::exception&) {
        done = false;  // any failure leaves the file as it was and is not reported
    }
    return done;
}

}  // namespace borvik
