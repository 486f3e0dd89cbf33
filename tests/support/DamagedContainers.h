#pragma once

// Bodies a compressed document may meet in the cabinet that must never reach
// the user as its content: containers damaged in each way the reader has to
// catch, built with the independent writer, and one body that is no container
// at all (stored before compression was chosen), which is taken as it is.

#include <cstdint>
#include <string>
#include <vector>

namespace borvik::test {

struct StoredBody {
    std::string what;
    std::vector<std::uint8_t> bytes;
    bool container;  // begins as a container: it must be refused
};

// The table for a document whose content is `content` (some kilobytes, so
// that there is an entry to cut into).
std::vector<StoredBody> DamagedBodies(const std::vector<std::uint8_t>& content);

// A container whose table of contents is 1 GiB of zero bytes deflated to
// about 1 MB, under the digest of an empty table: refused as damaged, and it
// must not take the memory to find that out. Made once.
const std::vector<std::uint8_t>& TableOfZeros();

// Whether the independent reader gets the first entry out of `bytes` whole.
bool IndependentReaderAccepts(const std::vector<std::uint8_t>& bytes);

}  // namespace borvik::test
