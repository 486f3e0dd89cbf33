// Deleting a file only while it is unchanged, on file systems that cannot
// rename without replacing: renameat2(RENAME_NOREPLACE) answers EINVAL there,
// as on some network and user-space file systems, and some of them cannot
// give a file a second name either. This binary stands in for such a file
// system by taking the place of renameat2, link, rename and unlink, and for an
// editor whose save (a new file renamed over the name) lands right after any
// one of those calls.

#include "platform/DeleteIfUnchanged.h"

#include "platform/FileUtils.h"
#include "tests/platform/DeletionResultName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

// What the stand-in file system does; off, every call goes to the real one.
struct OtherFileSystem {
    bool active = false;
    bool canLink = true;          // false: link answers EPERM, as where files have one name only
    int failUnlinks = 0;          // this many unlink calls fail with EIO first
    int calls = 0;                // renameat2, link, rename and unlink calls so far
    int saveAfterCall = 0;        // the editor saves right after this call (0: never)
    std::function<void()> save;
};

OtherFileSystem fs;

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Counts a call of the stand-in file system and lets the editor's save land after it.
int Counted(int result)
{
    const int saved = errno;
    if (++fs.calls == fs.saveAfterCall && fs.save) {
        fs.active = false;
        fs.save();
        fs.active = true;
    }
    errno = saved;
    return result;
}

}  // namespace

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    using Function = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = Real<Function>("renameat2");
    if (!fs.active)
        return real(fromDir, from, toDir, to, flags);
    if (flags & RENAME_NOREPLACE) {
        errno = EINVAL;
        return Counted(-1);
    }
    return Counted(real(fromDir, from, toDir, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept
{
    using Function = int (*)(const char*, const char*);
    static const auto real = Real<Function>("link");
    if (!fs.active)
        return real(from, to);
    if (!fs.canLink) {
        errno = EPERM;
        return Counted(-1);
    }
    return Counted(real(from, to));
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    using Function = int (*)(const char*, const char*);
    static const auto real = Real<Function>("rename");
    if (!fs.active)
        return real(from, to);
    return Counted(real(from, to));
}

extern "C" int unlink(const char* path) noexcept
{
    using Function = int (*)(const char*);
    static const auto real = Real<Function>("unlink");
    if (!fs.active)
        return real(path);
    if (fs.failUnlinks > 0) {
        --fs.failUnlinks;
        errno = EIO;
        return Counted(-1);
    }
    return Counted(real(path));
}

using namespace borvik;
using borvik::test::Name;
using borvik::test::ReadTextFile;
using borvik::test::WriteTextFile;

namespace {

using Result = DeletionOutcome::Result;

using Files = std::set<std::pair<std::string, std::string>>;

const std::string kStored = "the letter as it was stored";
const std::string kSaved = "the letter with the edits the editor saved";

// Every file under the directory, at any depth, with its content.
void Collect(const std::string& directory, Files& files)
{
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = directory + "/" + name;
        if (DirectoryExists(path))
            Collect(path, files);
        else
            files.insert({path, ReadTextFile(path)});
    }
    ::closedir(dir);
}

Files FilesIn(const std::string& directory)
{
    Files files;
    Collect(directory.substr(0, directory.size() - 1), files);
    return files;
}

struct Attempt {
    DeletionOutcome outcome;
    int calls = 0;
    bool saved = false;
};

Attempt DeleteOnTheOtherFileSystem(const std::string& path, const FileState& stored, bool canLink, int failUnlinks,
                               int saveAfterCall)
{
    fs = OtherFileSystem {};
    fs.canLink = canLink;
    fs.failUnlinks = failUnlinks;
    fs.saveAfterCall = saveAfterCall;
    Attempt run;
    fs.save = [&] {
        WriteTextFile(path + ".new", kSaved);
        ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
        run.saved = true;
    };
    fs.active = true;
    run.outcome = DeleteIfUnchanged(path, stored);
    fs.active = false;
    run.calls = fs.calls;
    fs = OtherFileSystem {};
    return run;
}

}  // namespace

// Whichever call the editor's save lands after, it is never lost: the name
// holds it afterwards, and the stored file is gone (deleted, or replaced by
// the save) or kept whole beside it where the answer says. Without a save the
// file goes, whether or not the file system can give a file a second name.
TEST(DeleteOnOtherFileSystems, ASaveThatLandsMeanwhileIsNeverDeleted)
{
    for (const bool canLink : {true, false}) {
        for (int saveAfter = 0;; ++saveAfter) {
            SCOPED_TRACE(std::string(canLink ? "links work" : "no links") + ", save after call " +
                         std::to_string(saveAfter));
            test::TempDir dir;
            const std::string path = dir / "letter.txt";
            WriteTextFile(path, kStored);
            const std::optional<FileState> stored = FileStateOf(path);
            ASSERT_TRUE(stored);
            const Attempt run = DeleteOnTheOtherFileSystem(path, *stored, canLink, 0, saveAfter);
            if (saveAfter > 0 && !run.saved)
                break;  // every call has had a save after it

            const auto files = FilesIn(dir.Path());
            if (saveAfter == 0) {
                EXPECT_STREQ(Name(run.outcome.result), Name(Result::Deleted));
                EXPECT_TRUE(files.empty());
                continue;
            }
            EXPECT_EQ(PathExists(path) ? ReadTextFile(path) : "(gone)", kSaved);
            if (run.outcome.result == Result::Deleted || run.outcome.keptAs == path)
                EXPECT_EQ(files, (Files {{path, kSaved}}));
            else
                EXPECT_EQ(files, (Files {{path, kSaved}, {run.outcome.keptAs, kStored}}));
        }
    }
}

// An unlink that fails (say, EIO from a network file system) never passes for
// a deletion: the stored file is then still there, under its own name or
// where the answer says, and the answer says it was not deleted.
TEST(DeleteOnOtherFileSystems, AFailedUnlinkIsNeverReportedAsADeletion)
{
    for (const bool canLink : {true, false}) {
        SCOPED_TRACE(canLink ? "links work" : "no links");
        test::TempDir dir;
        const std::string path = dir / "letter.txt";
        WriteTextFile(path, kStored);
        const std::optional<FileState> stored = FileStateOf(path);
        ASSERT_TRUE(stored);
        const Attempt run = DeleteOnTheOtherFileSystem(path, *stored, canLink, 1, 0);
        const auto files = FilesIn(dir.Path());
        EXPECT_STREQ(Name(run.outcome.result), Name(Result::Failed));
        ASSERT_FALSE(run.outcome.keptAs.empty());
        EXPECT_EQ(files, (Files {{run.outcome.keptAs, kStored}}));
    }
}
