#pragma once

#include <string>

namespace borvik {

// An exclusive lock on a directory, held while the object lives and taken
// without waiting. It lies on the directory itself, so no file is written for
// it, and it is the system's to drop: when the object goes, when the process
// ends and when it is killed, so a program that died never keeps the next one
// out. Programs it starts (the documents' applications) do not inherit it.
class DirectoryLock {
public:
    enum class Outcome {
        Held,           // this object holds the lock
        HeldElsewhere,  // another holder has it (another process, or another object)
        Unavailable,    // the directory cannot be opened, or its file system offers no locks
    };

    explicit DirectoryLock(const std::string& directory);
    ~DirectoryLock();
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    [[nodiscard]] Outcome Result() const { return outcome_; }
    [[nodiscard]] bool Held() const { return outcome_ == Outcome::Held; }
    // The system's reason when the lock is Unavailable; empty otherwise.
    [[nodiscard]] const std::string& Reason() const { return reason_; }

private:
    void Release() noexcept;

    int fd_ = -1;
    Outcome outcome_ = Outcome::Unavailable;
    std::string reason_;
};

}  // namespace borvik
