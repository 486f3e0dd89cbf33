/*
 * Keeps four parallel vectors of names, folders, streams and file infos, one slot per entry in
 * each, so an index names the same entry in all of them. Add and AddStream append to all four,
 * Delete erases the same position from each, and every accessor checks its index first.
 */
#include "archive/ZarFilesList.h"

namespace borvik {

std::int32_t TZarFilesList::Add(const std::string& fileName)
{
    auto index = Count();
    FFileList.push_back(fileName);
    // Every new entry starts in the root folder.
    FPathList.emplace_back("/");
    // No stream marks an entry read from its file.
    streams_.push_back(nullptr);
    FFileInfoList.emplace_back();
    return index;
}

std::int32_t TZarFilesList::AddStream(Stream& content, const std::string& storedName)
{
    const auto index = Add(storedName);
    // Add has just appended this slot, so back() is the new entry.
    streams_.back() = &content;
    return index;
}

void TZarFilesList::CheckIndex(std::int32_t index) const
{
    // Rejects negatives and anything from Count() on, so an empty list rejects every index.
    if (index < 0 || index >= Count())
        throw ListIndexError(index);
}

const std::string& TZarFilesList::GetFileName(std::int32_t index) const
{
    CheckIndex(index);
    return FFileList[static_cast<std::size_t>(index)];
}

const std::string& TZarFilesList::GetPath(std::int32_t index) const
{
    CheckIndex(index);
    return FPathList[static_cast<std::size_t>(index)];
}

Stream* TZarFilesList::GetStream(std::int32_t index) const
{
    CheckIndex(index);
    return streams_[static_cast<std::size_t>(index)];
}

TFileInfo TZarFilesList::GetFileInfo(std::int32_t index) const
{
    CheckIndex(index);
    return FFileInfoList[static_cast<std::size_t>(index)];
}

void TZarFilesList::SetFileInfo(std::int32_t index, const TFileInfo& info)
{
    CheckIndex(index);
    FFileInfoList[static_cast<std::size_t>(index)] = info;
}

void TZarFilesList::Delete(std::int32_t index)
{
    CheckIndex(index);
    auto offset = static_cast<std::ptrdiff_t>(index);
    FFileList.erase(FFileList.begin() + offset);
    FPathList.erase(FPathList.begin() + offset);
    streams_.erase(streams_.begin() + offset);
    FFileInfoList.erase(FFileInfoList.begin() + offset);
}

void TZarFilesList::Clear()
{
    // Counts down from the last entry; on an empty list Count() - 1 is -1 and nothing is deleted.
    for (auto index = Count() - 1; index >= 0; --index)
        Delete(index);
}

}  // namespace borvik
