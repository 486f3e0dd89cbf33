#include "store/TransformSteps.h"

#include "archive/zarchive.h"
#include "cipher/storedforms.h"
#include "platform/FileUtils.h"
#include "store/FileTransforms.h"
#include "store/Messages.h"
#include "store/SharedState.h"
#include "store/UserInterface.h"

#include <new>

namespace borvik {

ProgressScope::ProgressScope(const std::string& what, const std::string& fileName)
{
    std::int64_t size = 0;
    if (FileExists(fileName)) {
        try {
            size = static_cast<std::int64_t>(FileSize(fileName));
        } catch (const StreamError&) {
            size = 0;  // the step itself reports the file
        }
    }
    InitializeProgresForm(what, size);
}

ProgressScope::~ProgressScope()
{
    try {
        HideProgresForm();
        UI().SetBusyCursor(false);
    } catch (...) {
        // The step's own error matters more than a window that would not close.
    }
}

std::uint64_t CheckedTransformSize(const std::string& FileName, std::uint64_t size)
{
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
        throw StreamError("Not enough memory to process file \"" + FileName + "\"");
    }
}

void RunCipherStep(CipherDirection direction, const std::string& Key, const std::string& FileName,
                   const TransformResult& deliver)
{
    const bool encrypt = direction == CipherDirection::Encrypt;
    ProgressScope progress(encrypt ? "Please wait, encrypting file..." : "Please wait, decrypting file...", FileName);
    UI().SetBusyCursor(true);
    WithMemoryGuard(FileName, [&] {
        std::vector<std::uint8_t> result;
        {
            FileStream in(FileName, FileStream::Mode::OpenRead);
            const std::uint64_t size = CheckedTransformSize(FileName, in.Size());
            MemoryStream out;
            out.SetSize(size);  // one allocation, made before anything is read
            out.Seek(0);
            const std::uint64_t done = encrypt ? EncryptDocumentStream(Key, in, out, size)
                                               : DecryptDocumentStream(Key, in, out, size);
            if (done != size)
                throw StreamError("Stream read error");
            result = out.TakeBytes();
        }
        deliver(result);
    });
}

bool RunCompressStep(const std::string& FileName, Stream& out)
{
    ProgressScope progress("Please wait, compressing file...", FileName);
    bool made = false;
    WithMemoryGuard(FileName, [&] {
        {
            // The writer skips a missing input and would answer an empty container.
            FileStream in(FileName, FileStream::Mode::OpenRead);
            (void)CheckedTransformSize(FileName, in.Size());
        }
        TZarWriteArchive writer;
        writer.SetStream(&out);
        UI().SetBusyCursor(true);
        UI().ProcessEvents();
        writer.InputFiles().Add(FileName);
        made = writer.CreateArchive();
    });
    return made;
}

}  // namespace borvik
