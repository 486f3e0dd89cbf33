#include "store/DocumentExport.h"

#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "platform/Stream.h"
#include "store/CabinetPaths.h"
#include "store/DocumentFiles.h"
#include "store/FileTransforms.h"
#include "store/SharedState.h"

#include <unistd.h>

namespace borvik {

namespace {

// Another program may take a free name between the look and the creation.
constexpr int kCreateAttempts = 1000;

// A private, exclusively created file in the watch directory, removed again
// however the export ends. Its name carries the safe writer's marker, so a
// copy left by a kill goes with the next start's clean-up.
class ExportCopy {
public:
    ExportCopy()
    {
        const std::string stem =
            GetBorvikTempDir() + kSafeWriteMarker + "out-" + std::to_string(::getpid()) + "-";
        for (int attempt = 1;; ++attempt) {
            const std::string candidate = stem + std::to_string(attempt);
            try {
                FileStream created(candidate, FileStream::Mode::CreateNew);
                path_ = candidate;
                return;
            } catch (const StreamError&) {
                if (attempt >= kCreateAttempts || !PathExists(candidate))
                    throw;
            }
        }
    }
    ~ExportCopy() { (void)DeleteFileIfExists(path_); }
    ExportCopy(const ExportCopy&) = delete;
    ExportCopy& operator=(const ExportCopy&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

void WriteStoredFileOut(const std::string& Source, const std::string& Target, bool Compressed, bool Encrypted)
{
    ExportCopy copy;
    ExtractFileFromCabinet(Source, copy.Path());
    // A failed decompression leaves the copy as it was stored, as a working copy does.
    if (Compressed)
        (void)DecompressFile(copy.Path());
    if (Encrypted)
        DecryptFile(ENCRYPTION_KEY, copy.Path());
    CopyFileTo(copy.Path(), Target, SafeWriteTarget::UserChosen);
}

}  // namespace borvik
