#pragma once

#include <chrono>
#include <string>
#include <thread>

struct sqlite3;

namespace borvik::test {

// Another program's connection to a database file, such as a backup tool or a
// database browser: it holds a read transaction or the write lock until it
// lets go, now or after a moment on a thread of its own.
class SecondConnection {
public:
    explicit SecondConnection(const std::string& path);
    ~SecondConnection();  // lets go, and waits for a pending ReleaseAfter
    SecondConnection(const SecondConnection&) = delete;
    SecondConnection& operator=(const SecondConnection&) = delete;

    // Begins a transaction and reads in it: the file stays shared, so nobody
    // else can commit a write until it lets go.
    void HoldRead();
    // Takes the write lock (BEGIN IMMEDIATE): others may still read but not write.
    void HoldWrite();
    // Takes the file for itself (BEGIN EXCLUSIVE), as a program in the middle
    // of a large write does: others can neither read nor write.
    void HoldExclusive();
    // Ends the transaction now.
    void Release();
    // Ends it after `delay` while the caller goes on.
    void ReleaseAfter(std::chrono::milliseconds delay);

private:
    void WaitForReleaser();
    void Run(const char* sql);

    sqlite3* db_ = nullptr;
    std::thread releaser_;
};

}  // namespace borvik::test
