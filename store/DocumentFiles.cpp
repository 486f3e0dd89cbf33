#include "store/DocumentFiles.h"

#include "cipher/storedforms.h"
#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/FileTransforms.h"
#include "store/PlainContent.h"
#include "store/SharedState.h"
#include "store/StepHook.h"
#include "store/StoredSource.h"
#include "store/TransformSteps.h"
#include "store/TransformStreams.h"
#include "store/UserInterface.h"
#include "store/WorkingCopyRecords.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace borvik {

namespace {

SqliteConnection& Conn()
{
    return Shared().Connection;
}

// Whether reading the source gives other than its size says: a byte at the
// size (it holds more) or none just before it (it holds less). Files of
// /proc report a size of 0 and those of /sys one of a page, whatever they
// hold. A file that changes meanwhile answers true as well; the check that
// it is unchanged refuses it later.
bool SizeMisleads(FileStream& in, std::uint64_t size)
{
    std::uint8_t probe[2];
    in.Seek(size == 0 ? 0 : size - 1);
    const std::size_t got = in.ReadUpTo(probe, sizeof probe);
    in.Seek(0);
    return got != (size == 0 ? 0u : 1u);
}

// The whole source, read to its end.
std::unique_ptr<MemoryStream> ReadToEnd(FileStream& in, const std::string& source)
{
    auto whole = std::make_unique<MemoryStream>();
    std::vector<std::uint8_t> piece(std::size_t {1} << 16);
    for (std::size_t got; (got = in.Read(piece.data(), piece.size())) != 0;) {
        (void)CheckedTransformSize(source, whole->Size() + got);
        whole->WriteBuffer(piece.data(), got);
    }
    whole->Seek(0);
    return whole;
}

// Encrypted first, compressed second, from the source straight into a fresh
// file that is renamed over the body, so a failure keeps the previous body
// whole and nothing of the document is ever put in the temporary directory.
// With both transforms the encryption runs as the compression reads.
// Only a regular file is read, and what was read replaces the body only when
// the source is still as it was when it was opened: every flag combination
// shares that one check (FileStream::RequireUnchanged), made just before the
// rename, after the caller's own (`beforeReplacing`).
// `storedSource` receives the source's state as it was checked: taken by name
// just before that check, which then finds the name and the open file in the
// state the source was opened in, so the two are one and the same.
void StoreBody(const std::string& source, const std::string& body, bool encrypt, bool compress,
               const std::function<void()>& beforeReplacing, FileState* storedSource)
{
    const auto bodyReady = [&] {
        ReachedStep("storing: new body ready");
        if (beforeReplacing)
            beforeReplacing();
        if (storedSource)
            if (const std::optional<FileState> state = FileStateOf(source))
                *storedSource = *state;
    };
    if (!encrypt && !compress) {
        CopyFileTo(source, body, SafeWriteTarget::Private, bodyReady);
        return;
    }
    if (encrypt)
        RequireDocumentKey(ENCRYPTION_KEY);
    // As with a copy into a temporary first, a source that cannot be read
    // fails before the progress window shows.
    FileStream in(source, FileStream::Mode::OpenSource);
    // A source whose size says other than it holds is read to its end first,
    // so that every form stores all of it, as the plain copy does.
    std::unique_ptr<MemoryStream> whole;
    WithMemoryGuard(source, [&] {
        if (SizeMisleads(in, CheckedTransformSize(source, in.Size())))
            whole = ReadToEnd(in, source);
    });
    Stream& content = whole ? static_cast<Stream&>(*whole) : in;
    const std::uint64_t size = CheckedTransformSize(source, content.Size());
    const auto replaceBody = [&](ReplacementStream& out) {
        bodyReady();
        in.RequireUnchanged();
        out.Commit();
    };
    // A read cut short by a source that shrank is reported as the change it is.
    const auto fromSource = [&](const std::function<void()>& work) {
        try {
            WithMemoryGuard(source, work);
        } catch (const StreamError&) {
            in.RequireUnchanged();
            throw;
        }
    };
    if (!compress) {
        ReplacementStream out(body);
        ProgressScope progress("Please wait, encrypting file...", static_cast<std::int64_t>(size));
        UI().SetBusyCursor(true);
        fromSource([&] {
            CipherStream(CipherDirection::Encrypt, ENCRYPTION_KEY, content, size, out);
            replaceBody(out);
        });
        return;
    }
    std::unique_ptr<DocumentCipherReader> encrypted;
    if (encrypt) {
        ProgressScope progress("Please wait, encrypting file...", static_cast<std::int64_t>(size));
        UI().SetBusyCursor(true);
        encrypted =
            std::make_unique<DocumentCipherReader>(ENCRYPTION_KEY, DocumentCipherWriter::Direction::Encrypt, content);
    }
    const std::string entryName = GetStoringTempName(SystemTempDir(), kCompressTempPrefix);
    ProgressScope progress("Please wait, compressing file...", static_cast<std::int64_t>(size));
    fromSource([&] {
        ReplacementStream out(body);
        if (!CompressInto(encrypted ? static_cast<Stream&>(*encrypted) : content, entryName, out)) {
            in.RequireUnchanged();
            throw StreamError("Unable to write to file \"" + body + "\"");
        }
        replaceBody(out);
    });
}

// A stored flag read as text: set when it is a number other than 0.
bool FlagSet(const std::string& text)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && value != 0;
}

}  // namespace

std::string CopyDocumentToFolder(std::int32_t Folder, std::int32_t FileID, const std::string& FileName, bool Encrypt,
                                 bool Compress, bool DeleteSource)
{
    FileState stored;
    const std::string answer = StoreDocumentBody(Folder, FileID, FileName, Encrypt, Compress, {}, &stored);
    if (answer.empty() && DeleteSource)
        (void)DeleteStoredSource(FileName, stored);
    return answer;
}

std::string StoreDocumentBody(std::int32_t Folder, std::int32_t FileID, const std::string& FileName, bool Encrypt,
                              bool Compress, const std::function<void()>& beforeReplacing, FileState* StoredSource)
{
    const std::string directory = Shared().FilesDir + std::to_string(Folder) + "/";
    (void)ForceDirectories(directory);  // a failure shows when the body is written
    try {
        StoreBody(FileName, directory + std::to_string(FileID), Encrypt, Compress, beforeReplacing, StoredSource);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string GetTempFile(std::int32_t DocID, std::int32_t Level)
{
    const std::string id = std::to_string(DocID);
    const std::string table = Level == 0 ? "document" : "document_history";
    const std::string name = GetWorkingCopyName(DocID, GetStringField(Conn(), "select type from " + table + " where id = " + id));
    std::int32_t version = 0;
    if (Level != 0) {
        version = GetIntegerField(Conn(), "select version_id from document_history where id=" + id);
        // Version 0 would name the body of the document that happens to have this id.
        if (version <= 0)
            throw std::runtime_error("History version " + id + " does not exist");
    }
    const std::string source = GetCabinetFileName(DocID, version);
    const bool encrypted = FlagSet(GetStringField(Conn(), "select encrypted from " + table + " where id=" + id));
    const bool compressed = FlagSet(GetStringField(Conn(), "select compressed from " + table + " where id=" + id));
    // Only a damaged container needs the name, to say which document it is.
    const std::string documentName =
        compressed ? GetStringField(Conn(), "select name from " + table + " where id=" + id) : std::string();
    WritePlainContent(source, name, SafeWriteTarget::Private, compressed, encrypted, documentName);
    RecordWorkingCopy(name);
    return name;
}

void ExtractFileFromCabinet(const std::string& SourceFile, const std::string& TargetFile)
{
    CopyFileTo(SourceFile, TargetFile);
}

}  // namespace borvik
