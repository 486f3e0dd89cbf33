#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace borvik {

// The first seven characters of every working-copy name.
extern const char* const TempFilePrefix;
// Prefixes of the storing temporaries in the system temporary directory.
extern const char* const kEncryptTempPrefix;  // "borvik_enctmp_"
extern const char* const kCompressTempPrefix; // "borvik_ziptmp_"

// Version 0: the body file of document DocID. Version above 0: DocID is a
// DOCUMENT_HISTORY id and the result is the version file <doc>.<Version> in the
// document's current folder directory.
[[nodiscard]] std::string GetCabinetFileName(std::int32_t DocID, std::int32_t Version);
[[nodiscard]] std::string GetDocumentName(std::int32_t DocID);
[[nodiscard]] std::int32_t GetDocumentFolder(std::int32_t DocID);
[[nodiscard]] std::string GetFolderName(std::int32_t FolderID);
// The folder's directory without a trailing "/"; reads nothing from the database.
[[nodiscard]] std::string GetFolderDirName(std::int32_t FolderID);
[[nodiscard]] bool FileIsLink(std::int32_t ID);
// The watch directory, created (with its parents) on every call.
[[nodiscard]] std::string GetBorvikTempDir();

// A working copy's name: watch directory + "BORVIK-" + id + "-" + the 14-digit
// local time + type. The time is now, or the first later second whose name
// nothing holds yet: a copy already there may hold edits not yet saved back
// (one made in the same second, or in the hour the clocks went back over).
[[nodiscard]] std::string GetWorkingCopyName(std::int32_t ID, const std::string& Type);

// What a file name of exactly a working copy's form holds: "BORVIK-" (in
// capitals), an id above 0 in plain decimal, "-", 14 digits, then the rest,
// which is the type when the name is really a working copy's.
struct WorkingCopyNameParts {
    std::int32_t ID = 0;
    std::string Type;
};
// Nothing when the name (without its directory) is not of that form.
[[nodiscard]] std::optional<WorkingCopyNameParts> ParseWorkingCopyName(const std::string& Name);

// directory (made absolute, with a trailing "/") + prefix + the lowest number
// from 1 that names nothing (a dangling link counts as taken) + ".tmp". Nothing
// is created. Compressing names the container's one entry after it.
[[nodiscard]] std::string GetStoringTempName(const std::string& Directory, const std::string& Prefix);

}  // namespace borvik
