#include "store/StoringTemporary.h"

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"

namespace borvik {

namespace {

// Another program may take the free name between the look and the creation.
constexpr int kCreateAttempts = 100;

}  // namespace

StoringTemporary::StoringTemporary(const std::string& prefix)
{
    for (int attempt = 1;; ++attempt) {
        std::string candidate = GetStoringTempName(SystemTempDir(), prefix);
        try {
            file_ = std::make_unique<FileStream>(candidate, FileStream::Mode::CreateNew);
            path_ = std::move(candidate);
            return;
        } catch (const StreamError&) {
            if (attempt >= kCreateAttempts || !PathExists(candidate))
                throw;
        }
    }
}

StoringTemporary::~StoringTemporary()
{
    file_.reset();
    (void)DeleteFileIfExists(path_);
}

void StoringTemporary::WriteAll(const std::vector<std::uint8_t>& bytes)
{
    if (!file_)
        throw StreamError("Unable to write to file \"" + path_ + "\"");
    if (!bytes.empty())
        file_->WriteBuffer(bytes.data(), bytes.size());
    file_.reset();
}

void StoringTemporary::CopyFrom(const std::string& source)
{
    if (!file_)
        throw StreamError("Unable to write to file \"" + path_ + "\"");
    FileStream in(source, FileStream::Mode::OpenRead);
    file_->CopyFrom(in, 0);
    file_.reset();
}

}  // namespace borvik
