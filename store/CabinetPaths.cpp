/*
 * Maps cabinet documents, versions and folders to paths under the shared FilesDir, reading ids and
 * names through the shared connection. GetWorkingCopyName makes names of the form prefix, id, "-",
 * 14 time digits, type, and ParseWorkingCopyName accepts only names of that form.
 * GetStoringTempName probes numbered names with lstat until one is free.
 */
#include "store/CabinetPaths.h"

#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "store/Database.h"
#include "store/SharedState.h"

#include <climits>
#include <sys/stat.h>

namespace borvik {

const char* const TempFilePrefix = "BORVIK-";
const char* const kEncryptTempPrefix = "borvik_enctmp_";
const char* const kCompressTempPrefix = "borvik_ziptmp_";

namespace {

SqliteConnection& Conn()
{
    return Shared().Connection;
}

}  // namespace

std::string GetCabinetFileName(std::int32_t DocID, std::int32_t Version)
{
    std::int32_t document = DocID;
    // For a version, DocID is a history id and is replaced by its document's id before the folder
    // is read. Version files therefore sit beside the body file: history id 7 of document 3 in
    // folder 2, version 4, gives FilesDir + "2/3.4".
    if (Version > 0)
        document = GetIntegerField(Conn(), "select doc_id from document_history where id=" + std::to_string(DocID));
    std::string folder = GetStringField(Conn(), "select folder_id from document where id=" + std::to_string(document));
    std::string path = Shared().FilesDir + folder + "/" + std::to_string(document);
    if (Version > 0)
        path += "." + std::to_string(Version);
    return path;
}

std::string GetDocumentName(std::int32_t DocID)
{
    return GetStringField(Conn(), "select name from document where id=" + std::to_string(DocID));
}

std::int32_t GetDocumentFolder(std::int32_t DocID)
{
    return GetIntegerField(Conn(), "select folder_id from document where id=" + std::to_string(DocID));
}

std::string GetFolderName(std::int32_t FolderID)
{
    return GetStringField(Conn(), "select name from folder where id=" + std::to_string(FolderID));
}

std::string GetFolderDirName(std::int32_t FolderID)
{
    return Shared().FilesDir + std::to_string(FolderID);
}

bool FileIsLink(std::int32_t ID)
{
    return GetBooleanField(Conn(), "select link from document where id=" + std::to_string(ID));
}

std::string GetBorvikTempDir()
{
    std::string directory = Shared().FilesDir + "watchdir/";
    (void)ForceDirectories(directory);
    // Working copies are the plain documents: a watch directory made elsewhere
    // (an older copy of the cabinet, a restored backup) is closed to others too.
    (void)MakeDirectoryPrivate(directory);
    return directory;
}

std::string GetWorkingCopyName(std::int32_t ID, const std::string& Type)
{
    const std::string stem = GetBorvikTempDir() + TempFilePrefix + std::to_string(ID) + "-";
    // Each taken name moves the time one second later. With names for the current second and the
    // next already present, the copy gets the second after those.
    UnixSeconds at = CurrentTime();
    std::string name = stem + FormatTime14(at) + Type;
    while (PathExists(name))
        name = stem + FormatTime14(++at) + Type;
    return name;
}

std::optional<WorkingCopyNameParts> ParseWorkingCopyName(const std::string& Name)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string prefix = TempFilePrefix;
    if (Name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::size_t at = prefix.size();
    const std::size_t idStart = at;
    while (at < Name.size() && isDigit(Name[at]))
        ++at;
    const std::string id = Name.substr(idStart, at - idStart);
    // Ids are given from 1 up and written without leading zeros.
    if (id.empty() || id[0] == '0' || id.size() > 10 || std::stoll(id) > INT32_MAX)
        return std::nullopt;
    constexpr std::size_t kTimeDigits = 14;
    // The dash and all 14 time digits must lie within the name before they are read, so the loop
    // below never indexes past the end. The type may be empty.
    if (at >= Name.size() || Name[at] != '-' || Name.size() < at + 1 + kTimeDigits)
        return std::nullopt;
    ++at;
    for (std::size_t i = 0; i < kTimeDigits; ++i, ++at)
        if (!isDigit(Name[at]))
            return std::nullopt;
    // The type is everything after the digits: "BORVIK-12-", then 14 digits, then ".txt" gives 12
    // and ".txt".
    return WorkingCopyNameParts {static_cast<std::int32_t>(std::stoll(id)), Name.substr(at)};
}

std::string GetStoringTempName(const std::string& Directory, const std::string& Prefix)
{
    std::string base = WithTrailingSlash(AbsolutePath(Directory));
    for (long long counter = 1;; ++counter) {
        std::string candidate = base + Prefix + std::to_string(counter) + ".tmp";
        struct stat info {};
        // Any lstat failure counts as free, not only a missing name. A dangling link counts as
        // taken because lstat does not follow it. The loop ends only on a free name.
        if (::lstat(candidate.c_str(), &info) != 0)
            return candidate;
    }
}

}  // namespace borvik
