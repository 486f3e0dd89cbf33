#include "platform/DirectoryLock.h"
#include "platform/FileUtils.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>

using namespace borvik;
using Outcome = DirectoryLock::Outcome;

extern char** environ;

namespace {

std::set<std::string> Entries(const std::string& directory)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (dirent* entry = ::readdir(dir))
            names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A process of its own, ended by SIGKILL and reaped when the test is done with it.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return pid_ > 0; }
    // Answers whether the process died of SIGKILL.
    bool Kill()
    {
        if (pid_ <= 0)
            return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_;
};

// A child that takes the lock with a DirectoryLock of its own, reports whether
// it holds it through a pipe and then waits to be killed. Forked while this
// process holds no lock, so it shares none of ours.
pid_t ForkHolder(const std::string& directory, bool& childHolds)
{
    int report[2];
    if (::pipe(report) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        DirectoryLock lock(directory);
        const char held = lock.Held() ? 'y' : 'n';
        (void)::write(report[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    char held = 'n';
    childHolds = pid > 0 && ::read(report[0], &held, 1) == 1 && held == 'y';
    ::close(report[0]);
    return pid;
}

}  // namespace

TEST(DirectoryLock, OneHolderAtATimeAndNothingWrittenForIt)
{
    test::TempDir dir;
    const std::string cabinet = dir / "cabinet";
    ASSERT_TRUE(ForceDirectories(cabinet));
    const std::set<std::string> before = Entries(cabinet);
    {
        DirectoryLock first(cabinet);
        EXPECT_EQ(first.Result(), Outcome::Held);
        // Each holder opens the directory anew: a second one in the same process is kept out too.
        DirectoryLock second(cabinet);
        EXPECT_EQ(second.Result(), Outcome::HeldElsewhere);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.Reason().empty());
        // The same directory reached through a link is the same cabinet.
        ASSERT_EQ(::symlink(cabinet.c_str(), (dir / "link").c_str()), 0);
        EXPECT_EQ(DirectoryLock(dir / "link").Result(), Outcome::HeldElsewhere);
        EXPECT_EQ(DirectoryLock(cabinet + "/").Result(), Outcome::HeldElsewhere);
        EXPECT_EQ(Entries(cabinet), before);
    }
    // Released with its holder.
    DirectoryLock again(cabinet);
    EXPECT_TRUE(again.Held());
    EXPECT_EQ(Entries(cabinet), before);
}

TEST(DirectoryLock, AMovedLockStaysHeldUntilItsLastOwnerGoes)
{
    test::TempDir dir;
    DirectoryLock taken(dir.Path());
    DirectoryLock moved(std::move(taken));
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(taken.Held());  // a moved-from lock holds nothing
    EXPECT_FALSE(DirectoryLock(dir.Path()).Held());

    DirectoryLock other(dir / "");
    EXPECT_EQ(other.Result(), Outcome::HeldElsewhere);
    other = std::move(moved);
    EXPECT_TRUE(other.Held());
    EXPECT_FALSE(moved.Held());
    EXPECT_FALSE(DirectoryLock(dir.Path()).Held());

    // Whatever replaces a held lock releases it.
    other = DirectoryLock(dir / "missing");
    EXPECT_TRUE(DirectoryLock(dir.Path()).Held());
}

TEST(DirectoryLock, WhatCannotBeLockedSaysWhy)
{
    test::TempDir dir;
    test::WriteTextFile(dir / "plain", "x");
    for (const std::string& path : {dir / "missing", dir / "plain", std::string()}) {
        DirectoryLock lock(path);
        EXPECT_EQ(lock.Result(), Outcome::Unavailable) << path;
        EXPECT_FALSE(lock.Reason().empty()) << path;
    }
    EXPECT_FALSE(PathExists(dir / "missing"));
}

TEST(DirectoryLock, AKilledHolderKeepsNobodyOut)
{
    test::TempDir dir;
    bool childHolds = false;
    ChildProcess child(ForkHolder(dir.Path(), childHolds));
    ASSERT_TRUE(child.Running());
    ASSERT_TRUE(childHolds);

    EXPECT_EQ(DirectoryLock(dir.Path()).Result(), Outcome::HeldElsewhere);
    ASSERT_TRUE(child.Kill());
    EXPECT_TRUE(DirectoryLock(dir.Path()).Held());
}

TEST(DirectoryLock, AProgramStartedWhileHeldDoesNotInheritIt)
{
    test::TempDir dir;
    pid_t pid = -1;
    {
        DirectoryLock lock(dir.Path());
        ASSERT_TRUE(lock.Held());
        // As when a document is handed to its application: a program that outlives us.
        char sleep[] = "sleep";
        char seconds[] = "60";
        char* argv[] = {sleep, seconds, nullptr};
        ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    ChildProcess application(pid);
    EXPECT_TRUE(DirectoryLock(dir.Path()).Held());
    EXPECT_TRUE(application.Kill());
}
