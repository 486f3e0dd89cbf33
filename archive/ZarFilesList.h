#pragma once

#include "archive/ZarFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace borvik {

// The writer's input: file paths, each with its folder inside the archive and
// the info the writer fills in. An index outside 0..Count()-1 raises ListIndexError.
class TZarFilesList {
public:
    TZarFilesList() = default;
    virtual ~TZarFilesList() = default;
    TZarFilesList(const TZarFilesList&) = delete;
    TZarFilesList& operator=(const TZarFilesList&) = delete;

    // Appends a path with the folder "/"; answers its index.
    std::int32_t Add(const std::string& fileName);
    // An entry whose content is read from `content`, from its start, when the
    // archive is made, named in the table after `storedName` (its base name,
    // as for a file); answers its index. The stream stays the caller's and
    // must outlive CreateArchive. GetFileName answers `storedName`.
    std::int32_t AddStream(Stream& content, const std::string& storedName);
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(FFileList.size()); }

    [[nodiscard]] const std::string& GetFileName(std::int32_t index) const;
    [[nodiscard]] const std::string& GetPath(std::int32_t index) const;
    // The stream given to AddStream, or none for a file.
    [[nodiscard]] Stream* GetStream(std::int32_t index) const;
    [[nodiscard]] TFileInfo GetFileInfo(std::int32_t index) const;
    void SetFileInfo(std::int32_t index, const TFileInfo& info);

    void Delete(std::int32_t index);
    void Clear();

private:
    void CheckIndex(std::int32_t index) const;

    std::vector<std::string> FFileList;
    std::vector<std::string> FPathList;
    std::vector<Stream*> streams_;  // none for an entry read from its file
    std::vector<TFileInfo> FFileInfoList;
};

}  // namespace borvik
