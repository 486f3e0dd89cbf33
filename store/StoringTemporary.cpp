#include "store/StoringTemporary.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace borvik {

namespace {

// Another program may take a free name between the look and the creation.
constexpr long long kCreateAttempts = 1000;

int (*g_hardLink)(const char*, const char*) = &::link;

// Anything under the name counts as taken, a dangling link included.
bool NameTaken(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

template <class Take>
void StoringTemporary::ClaimName(const std::string& prefix, Take take)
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
        if (take(candidate, attempt >= kCreateAttempts)) {
            path_ = std::move(candidate);
            return;
        }
    }
}

bool StoringTemporary::CreateExclusively(const std::string& candidate, bool last)
{
    try {
        file_ = std::make_unique<FileStream>(candidate, FileStream::Mode::CreateNew);
        return true;
    } catch (const StreamError&) {
        if (last || !NameTaken(candidate))
            throw;
        return false;  // somebody took the name first: try the next one
    }
}

StoringTemporary::StoringTemporary(const std::string& prefix)
{
    ClaimName(prefix, [this](const std::string& candidate, bool last) { return CreateExclusively(candidate, last); });
}

StoringTemporary::StoringTemporary(const std::string& prefix, const StoringTemporary& other)
{
    try {
        bool linked = false;
        ClaimName(prefix, [&](const std::string& candidate, bool last) {
            // link() never follows or replaces what is under the new name.
            if (g_hardLink(other.path_.c_str(), candidate.c_str()) == 0) {
                linked = true;
                return true;
            }
            if (errno == EEXIST && !last)
                return false;
            return CreateExclusively(candidate, last);
        });
        if (!linked)
            CopyFrom(other.path_);
    } catch (...) {
        Remove();  // no destructor runs for a constructor that fails
        throw;
    }
}

StoringTemporary::~StoringTemporary()
{
    Remove();
}

void StoringTemporary::Remove()
{
    file_.reset();
    if (!path_.empty())
        (void)DeleteFileIfExists(path_);
}

StoringTemporary::HardLinkFunction StoringTemporary::SetHardLinkForTests(HardLinkFunction function)
{
    HardLinkFunction previous = g_hardLink;
    g_hardLink = function;
    return previous;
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
