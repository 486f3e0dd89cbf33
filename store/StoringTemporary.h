#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace borvik {

// One storing temporary in the system temporary directory: prefix + the lowest
// free number + ".tmp". It is created exclusively and readable by the user only,
// so an existing file or link under that name is never followed or reused, and
// it is removed again when the object goes, whether storing worked or not.
class StoringTemporary {
public:
    explicit StoringTemporary(const std::string& prefix);
    // A temporary holding what `other` holds: a second name for the same
    // private file where the file system allows it, else an exclusive copy.
    StoringTemporary(const std::string& prefix, const StoringTemporary& other);
    ~StoringTemporary();
    StoringTemporary(const StoringTemporary&) = delete;
    StoringTemporary& operator=(const StoringTemporary&) = delete;

    const std::string& Path() const { return path_; }

    // How the second name is made (link() unless a test plays a file system
    // without hard links); answers the one used before.
    using HardLinkFunction = int (*)(const char* existing, const char* added);
    static HardLinkFunction SetHardLinkForTests(HardLinkFunction function);

    // The open temporary, to be filled; Close when done.
    Stream& File();
    void Close() { file_.reset(); }
    // Fills the temporary with the content of `source` and closes it; a source
    // that cannot be opened raises "Unable to open file \"<source>\"".
    void CopyFrom(const std::string& source);

private:
    // Tries names from the usual lowest free one on; `take` answers false
    // when the name turned out to be taken.
    template <class Take>
    void ClaimName(const std::string& prefix, Take take);
    // Creates the file under candidate, private and never through a link; false when the name was taken.
    bool CreateExclusively(const std::string& candidate, bool last);
    // Closes and deletes the temporary, if it was made.
    void Remove();

    std::string path_;
    std::unique_ptr<FileStream> file_;
};

}  // namespace borvik
