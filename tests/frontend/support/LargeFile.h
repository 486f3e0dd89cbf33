#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace borvik::test {

// Large enough that storing it encrypted and compressed takes seconds.
inline constexpr std::size_t kLargeFileSize = 48u << 20;

// Writes a file of bytes that do not compress at `path`, so that the store
// has long work; answers the path.
inline std::string WriteLargeFile(const std::string& path)
{
    std::mt19937_64 random(20261213);
    std::vector<std::uint64_t> words(kLargeFileSize / sizeof(std::uint64_t));
    for (std::uint64_t& word : words)
        word = random();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), kLargeFileSize);
    return path;
}

}  // namespace borvik::test
