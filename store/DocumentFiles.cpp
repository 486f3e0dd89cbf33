#include "store/DocumentFiles.h"

#include "platform/FileUtils.h"
#include "platform/SafeFile.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/FileTransforms.h"
#include "store/SharedState.h"
#include "store/StoringTemporary.h"
#include "store/TransformSteps.h"
#include "store/TransformStreams.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace borvik {

namespace {

SqliteConnection& Conn()
{
    return Shared().Connection;
}

// Encrypted first, compressed second. The encrypted bytes are made from the
// source in memory, so no plain copy of the document is ever written to the
// temporary directory; each result reaches the body only through a fresh file
// renamed over it, so a failure keeps the previous body whole.
void StoreBody(const std::string& source, const std::string& body, bool encrypt, bool compress)
{
    if (!encrypt && !compress) {
        CopyFileTo(source, body);
        return;
    }
    std::unique_ptr<StoringTemporary> encrypted;
    std::unique_ptr<StoringTemporary> compressed;
    std::string current = source;
    if (encrypt) {
        encrypted = std::make_unique<StoringTemporary>(kEncryptTempPrefix);
        RunCipherStep(CipherDirection::Encrypt, ENCRYPTION_KEY, source, [&](const std::vector<std::uint8_t>& result) {
            encrypted->WriteAll(result);
            if (compress) {
                compressed = std::make_unique<StoringTemporary>(kCompressTempPrefix);
                compressed->WriteAll(result);
            } else {
                ReplaceFileContent(body, result.data(), result.size());
            }
        });
        current = encrypted->Path();
    }
    if (compress) {
        if (!compressed) {
            compressed = std::make_unique<StoringTemporary>(kCompressTempPrefix);
            compressed->CopyFrom(current);
        }
        ReplacementStream out(body);
        if (!RunCompressStep(compressed->Path(), out))
            throw StreamError("Unable to write to file \"" + body + "\"");
        out.Commit();
    }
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
    std::string answer;
    const std::string directory = Shared().FilesDir + std::to_string(Folder) + "/";
    (void)ForceDirectories(directory);  // a failure shows when the body is written
    try {
        StoreBody(FileName, directory + std::to_string(FileID), Encrypt, Compress);
        if (DeleteSource)
            (void)DeleteFileIfExists(FileName);
    } catch (const std::exception& e) {
        answer = e.what();
    }
    return answer;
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
    ExtractFileFromCabinet(GetCabinetFileName(DocID, version), name);
    try {
        const bool encrypted = FlagSet(GetStringField(Conn(), "select encrypted from " + table + " where id=" + id));
        const bool compressed = FlagSet(GetStringField(Conn(), "select compressed from " + table + " where id=" + id));
        if (compressed)
            (void)DecompressFile(name);  // a body that is no container is handed over as it is
        if (encrypted)
            DecryptFile(ENCRYPTION_KEY, name);
    } catch (...) {
        (void)DeleteFileIfExists(name);
        throw;
    }
    return name;
}

void ExtractFileFromCabinet(const std::string& SourceFile, const std::string& TargetFile)
{
    CopyFileTo(SourceFile, TargetFile);
}

}  // namespace borvik
