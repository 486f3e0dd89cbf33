#pragma once

#include <linux/capability.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace borvik::test {

// Makes a directory read-only (r-x for everyone) for the life of the object,
// the way a user finds a folder they may not write to. Root writes into
// such a folder all the same, through its capability to override file
// permissions; so the calling thread gives that capability up meanwhile (it
// stays permitted and comes back with the object), and the directory refuses
// root's writes as it refuses anybody else's.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(std::string path) : path_(std::move(path))
    {
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw std::runtime_error("no directory to make read-only: " + path_);
        mode_ = info.st_mode & 07777;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            throw std::runtime_error("cannot read the thread's capabilities");
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        if (::syscall(SYS_capset, &header_, reduced) != 0)
            throw std::runtime_error("cannot give up the capability to override file permissions");
        ::chmod(path_.c_str(), 0555);
    }
    ~ReadOnlyDirectory()
    {
        ::chmod(path_.c_str(), mode_);
        (void)::syscall(SYS_capset, &header_, saved_);
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

private:
    std::string path_;
    mode_t mode_ = 0700;
    // The calling thread's (pid 0) capabilities, as they were.
    __user_cap_header_struct header_ {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] {};
};

}  // namespace borvik::test
