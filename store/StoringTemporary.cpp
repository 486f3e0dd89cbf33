#include "store/StoringTemporary.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"

#include <sys/stat.h>

namespace borvik {

namespace {

// Another program may take a free name between the look and the creation.
constexpr long long kCreateAttempts = 1000;

// Anything under the name counts as taken, a dangling link included.
bool NameTaken(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

StoringTemporary::StoringTemporary(const std::string& prefix)
{
    // The usual lowest free name first; past a name that is taken after all,
    // count on from it.
    const std::string first = GetStoringTempName(SystemTempDir(), prefix);
    const std::string stem = first.substr(0, first.rfind(prefix) + prefix.size());
    long long number = std::stoll(first.substr(stem.size()));
    for (long long attempt = 1;; ++attempt, ++number) {
        std::string candidate = stem + std::to_string(number) + ".tmp";
        if (NameTaken(candidate) && attempt < kCreateAttempts)
            continue;
        try {
            file_ = std::make_unique<FileStream>(candidate, FileStream::Mode::CreateNew);
            path_ = std::move(candidate);
            return;
        } catch (const StreamError&) {
            if (attempt >= kCreateAttempts || !NameTaken(candidate))
                throw;
        }
    }
}

StoringTemporary::~StoringTemporary()
{
    file_.reset();
    (void)DeleteFileIfExists(path_);
}

Stream& StoringTemporary::File()
{
    if (!file_)
        throw StreamError("Unable to write to file \"" + path_ + "\"");
    return *file_;
}

void StoringTemporary::CopyFrom(const std::string& source)
{
    FileStream in(source, FileStream::Mode::OpenRead);
    File().CopyFrom(in, 0);
    file_.reset();
}

}  // namespace borvik
